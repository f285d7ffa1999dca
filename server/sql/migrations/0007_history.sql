-- The register's recent sales and their reversal.

-- Pages of 20, newest first, continuing after (p_before, p_before_id).
CREATE FUNCTION public.list_universal_pos_sales(
    p_device_id text, p_device_token text, p_before timestamptz DEFAULT NULL, p_before_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_before_id uuid;
    v_rows jsonb;
BEGIN
    IF p_before_id IS NOT NULL THEN
        IF NOT revodivi.is_uuid(p_before_id) THEN
            RAISE EXCEPTION 'Invalid sales cursor' USING ERRCODE = '22023';
        END IF;
        v_before_id := p_before_id::uuid;
    END IF;
    SELECT coalesce(jsonb_agg(jsonb_build_object(
               'id', s.id,
               'created_at', revodivi.iso_utc(s.created_at),
               'total_minor', s.total_minor,
               'currency', s.currency,
               'awarded_points', s.awarded_points,
               'redeemed_points', s.redeemed_points,
               'discount_minor', s.discount_minor,
               'status', s.status,
               'reversed_at', revodivi.iso_utc(s.reversed_at)) ORDER BY s.created_at DESC, s.id DESC), '[]'::jsonb)
      INTO v_rows
      FROM (SELECT * FROM revodivi.sales
             WHERE device_id = v_device.id
               AND (p_before IS NULL
                    OR created_at < p_before
                    OR (v_before_id IS NOT NULL AND created_at = p_before AND id < v_before_id))
             ORDER BY created_at DESC, id DESC
             LIMIT 20) AS s;
    RETURN v_rows;
END
$$;

-- Takes back the points a sale awarded and gives back the points it
-- redeemed, once; reversing a reversed sale changes nothing. Points already
-- spent cannot be taken back: the wallet stops at 0 and the rest is noted.
CREATE FUNCTION public.reverse_universal_pos_sale(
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
               AND day = (least(v_sale.occurred_at, v_sale.created_at) AT TIME ZONE 'UTC')::date;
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
