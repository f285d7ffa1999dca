-- The daily redemption limit counts a discount on the day the server records
-- it. The register supplies occurredAt, so counting on that day let a
-- backdated sale book its discount on a past day and pass the cap again.
-- The loyalty bonus still follows the sale's own day.

-- The day a sale's discount was counted, so a reversal gives it back there.
ALTER TABLE revodivi.sales ADD COLUMN redemption_day date;
-- Sales recorded earlier counted on their occurredAt, never later than when
-- they were recorded.
UPDATE revodivi.sales
   SET redemption_day = (least(occurred_at, created_at) AT TIME ZONE 'UTC')::date
 WHERE discount_minor > 0;
ALTER TABLE revodivi.sales
    ADD CONSTRAINT sales_redemption_day_check CHECK (discount_minor = 0 OR redemption_day IS NOT NULL);

-- revodivi.apply_redemption is unchanged: the day it is given (its
-- p_sale_day) is now the server's day of recording.

CREATE OR REPLACE FUNCTION public.submit_universal_pos_checkout(p_device_id text, p_device_token text, p_sale jsonb)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_key text;
    v_existing revodivi.sales;
    v_sale revodivi.sales;
    v_customer revodivi.customers;
    v_rule revodivi.loyalty_rules;
    v_lines jsonb;
    v_line jsonb;
    v_total bigint;
    v_sum numeric := 0;
    v_discount bigint := 0;
    v_occurred timestamptz;
    v_day date;
    v_redemption_day date := (now() AT TIME ZONE 'UTC')::date;
    v_points bigint := 0;
    v_redeemed bigint := 0;
    v_redemption_id uuid;
    v_status text;
    v_customer_ref text;
BEGIN
    IF p_sale IS NULL OR jsonb_typeof(p_sale) <> 'object' THEN
        RAISE EXCEPTION 'Invalid sale' USING ERRCODE = '22023';
    END IF;
    v_key := p_sale ->> 'idempotencyKey';
    IF jsonb_typeof(p_sale -> 'idempotencyKey') IS DISTINCT FROM 'string' THEN
        v_key := NULL;
    END IF;
    PERFORM revodivi.check_idempotency_key(v_key);
    PERFORM revodivi.lock_idempotency_key('sale', v_key);

    -- A repeated submission answers the first result and changes nothing.
    SELECT * INTO v_existing FROM revodivi.sales WHERE idempotency_key = v_key;
    IF FOUND THEN
        IF v_existing.merchant_id <> v_merchant.id THEN
            RAISE EXCEPTION 'Idempotency key already used' USING ERRCODE = '23505';
        END IF;
        RETURN revodivi.sale_result(v_existing);
    END IF;
    IF EXISTS (SELECT 1 FROM revodivi.cancelled_keys WHERE kind = 'sale' AND idempotency_key = v_key) THEN
        RAISE EXCEPTION 'This sale request was cancelled';
    END IF;

    IF NOT v_merchant.active THEN
        RAISE EXCEPTION 'Merchant is not active';
    END IF;
    IF (p_sale ? 'merchantId' AND p_sale ->> 'merchantId' IS DISTINCT FROM v_merchant.id::text)
       OR (p_sale ? 'deviceId' AND p_sale ->> 'deviceId' IS DISTINCT FROM v_device.id::text) THEN
        RAISE EXCEPTION 'Sale belongs to another register';
    END IF;
    IF p_sale ->> 'currency' IS DISTINCT FROM v_merchant.currency THEN
        RAISE EXCEPTION 'Sale currency does not match the store';
    END IF;

    v_lines := p_sale -> 'lineItems';
    IF v_lines IS NULL OR jsonb_typeof(v_lines) <> 'array' OR jsonb_array_length(v_lines) NOT BETWEEN 1 AND 100 THEN
        RAISE EXCEPTION 'Invalid sale line items' USING ERRCODE = '22023';
    END IF;
    FOR v_line IN SELECT value FROM jsonb_array_elements(v_lines) LOOP
        IF jsonb_typeof(v_line) <> 'object'
           OR revodivi.json_safe_integer(v_line, 'quantity') NOT BETWEEN 1 AND 999
           OR revodivi.json_safe_integer(v_line, 'unit_price_minor') < 0
           OR jsonb_typeof(v_line -> 'name') IS DISTINCT FROM 'string'
           OR coalesce(jsonb_typeof(v_line -> 'product_id'), 'null') NOT IN ('null', 'string')
           OR coalesce(jsonb_typeof(v_line -> 'barcode'), 'null') NOT IN ('null', 'string') THEN
            RAISE EXCEPTION 'Invalid sale line items' USING ERRCODE = '22023';
        END IF;
        v_sum := v_sum + (v_line ->> 'quantity')::numeric * (v_line ->> 'unit_price_minor')::numeric;
    END LOOP;
    v_total := revodivi.json_safe_integer(p_sale, 'totalMinor');
    IF v_total <> v_sum OR v_total NOT BETWEEN 1 AND 99999999 THEN
        RAISE EXCEPTION 'Invalid sale total' USING ERRCODE = '22023';
    END IF;
    IF p_sale ? 'discountMinor' AND jsonb_typeof(p_sale -> 'discountMinor') <> 'null' THEN
        v_discount := revodivi.json_safe_integer(p_sale, 'discountMinor');
        IF v_discount < 0 THEN
            RAISE EXCEPTION 'Invalid discount' USING ERRCODE = '22023';
        END IF;
    END IF;
    IF jsonb_typeof(p_sale -> 'customerCodeOrPhone') IS DISTINCT FROM 'string' THEN
        RAISE EXCEPTION 'Invalid customer' USING ERRCODE = '22023';
    END IF;
    v_customer_ref := btrim(p_sale ->> 'customerCodeOrPhone');
    -- Only an ISO 8601 instant: words such as 'now' or 'infinity' would be
    -- read by the database too.
    IF coalesce(p_sale ->> 'occurredAt', '')
       !~ '^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,6})?)?(Z|[+-]\d{2}(:?\d{2})?)$' THEN
        RAISE EXCEPTION 'Invalid sale time' USING ERRCODE = '22007';
    END IF;
    BEGIN
        v_occurred := (p_sale ->> 'occurredAt')::timestamptz;
    EXCEPTION WHEN others THEN
        RAISE EXCEPTION 'Invalid sale time' USING ERRCODE = '22007';
    END;
    IF v_occurred IS NULL THEN
        RAISE EXCEPTION 'Invalid sale time' USING ERRCODE = '22007';
    END IF;
    -- The bonus follows the sale's own day; a register clock ahead of ours
    -- cannot move the sale into a later bonus day.
    v_day := (least(v_occurred, now()) AT TIME ZONE 'UTC')::date;

    v_customer := revodivi.resolve_sale_customer(
        CASE WHEN jsonb_typeof(p_sale -> 'customerId') = 'string' THEN p_sale ->> 'customerId' END,
        v_customer_ref);

    IF v_discount > 0 THEN
        SELECT r.redeemed_points, r.redemption_id INTO v_redeemed, v_redemption_id
          FROM revodivi.apply_redemption(
                   v_merchant, v_customer, v_total, v_discount,
                   CASE WHEN jsonb_typeof(p_sale -> 'redemptionId') = 'string' THEN p_sale ->> 'redemptionId' END,
                   v_redemption_day) AS r;
        v_status := 'redeemed';
    ELSIF v_customer.id IS NULL THEN
        v_status := 'unclaimed';
    ELSE
        SELECT * INTO v_rule FROM revodivi.loyalty_rules WHERE merchant_id = v_merchant.id;
        v_points := revodivi.compute_award_points(v_total, v_rule, revodivi.minor_digits(v_merchant.currency), v_day);
        v_status := CASE WHEN v_points > 0 THEN 'processed' ELSE 'recorded' END;
        IF v_points > 0 THEN
            INSERT INTO revodivi.wallets (customer_id, merchant_id, balance)
            VALUES (v_customer.id, v_merchant.id, v_points)
            ON CONFLICT (customer_id, merchant_id)
                DO UPDATE SET balance = revodivi.wallets.balance + EXCLUDED.balance, updated_at = now();
        END IF;
    END IF;

    INSERT INTO revodivi.sales (
        idempotency_key, merchant_id, device_id, customer_id, customer_ref, client_sale_id,
        total_minor, currency, discount_minor, line_items, occurred_at, status,
        awarded_points, redeemed_points, redemption_id, rule_version, redemption_day)
    VALUES (
        v_key, v_merchant.id, v_device.id, v_customer.id, v_customer_ref,
        CASE WHEN jsonb_typeof(p_sale -> 'id') = 'string' THEN left(p_sale ->> 'id', 128) END,
        v_total, v_merchant.currency, v_discount, v_lines, v_occurred, v_status,
        v_points, v_redeemed, v_redemption_id, v_rule.version,
        CASE WHEN v_discount > 0 THEN v_redemption_day END)
    RETURNING * INTO v_sale;
    IF v_redemption_id IS NOT NULL THEN
        UPDATE revodivi.reserved_rewards SET used_by_sale = v_sale.id WHERE id = v_redemption_id;
    END IF;
    RETURN revodivi.sale_result(v_sale);
END
$$;

-- Gives the discount back on the day it was counted.
CREATE OR REPLACE FUNCTION public.reverse_universal_pos_sale(
    p_device_id text, p_device_token text, p_sale_id text, p_reason text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_reason text := btrim(coalesce(p_reason, ''));
    v_sale revodivi.sales;
    v_wallet revodivi.wallets;
    v_take bigint := 0;
    v_shortfall bigint := 0;
BEGIN
    IF length(v_reason) NOT BETWEEN 3 AND 240 THEN
        RAISE EXCEPTION 'A reversal reason of 3 to 240 characters is required' USING ERRCODE = '22023';
    END IF;
    IF NOT revodivi.is_uuid(p_sale_id) THEN
        RAISE EXCEPTION 'Sale not found';
    END IF;
    SELECT * INTO v_sale FROM revodivi.sales
     WHERE id = p_sale_id::uuid AND merchant_id = v_device.merchant_id
     FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Sale not found';
    END IF;
    IF v_sale.status = 'reversed' THEN
        RETURN revodivi.sale_result(v_sale);
    END IF;

    IF v_sale.customer_id IS NOT NULL AND (v_sale.awarded_points > 0 OR v_sale.redeemed_points > 0) THEN
        INSERT INTO revodivi.wallets (customer_id, merchant_id) VALUES (v_sale.customer_id, v_sale.merchant_id)
            ON CONFLICT DO NOTHING;
        SELECT * INTO v_wallet FROM revodivi.wallets
         WHERE customer_id = v_sale.customer_id AND merchant_id = v_sale.merchant_id
         FOR UPDATE;
        v_take := least(v_sale.awarded_points, v_wallet.balance + v_sale.redeemed_points);
        v_shortfall := v_sale.awarded_points - v_take;
        UPDATE revodivi.wallets
           SET balance = balance + v_sale.redeemed_points - v_take, updated_at = now()
         WHERE customer_id = v_sale.customer_id AND merchant_id = v_sale.merchant_id;
        IF v_sale.discount_minor > 0 THEN
            UPDATE revodivi.daily_redemptions
               SET redeemed_minor = greatest(redeemed_minor - v_sale.discount_minor, 0)
             WHERE merchant_id = v_sale.merchant_id AND customer_id = v_sale.customer_id
               AND day = v_sale.redemption_day;
        END IF;
    END IF;

    UPDATE revodivi.sales
       SET status = 'reversed', reversed_at = clock_timestamp(), reversal_reason = v_reason,
           reversed_by_device = v_device.id, reversal_shortfall = v_shortfall
     WHERE id = v_sale.id
    RETURNING * INTO v_sale;
    RETURN revodivi.sale_result(v_sale);
END
$$;
