-- Customer offers: inspection, preview and confirmation. Refusals are answered
-- as {"error": "<CODE>"} objects, which the terminal maps to its messages;
-- wrong device credentials and malformed keys are raised as errors.

-- One more offer check for a register in the current minute; false once the
-- merchant's per-minute allowance is used up.
CREATE FUNCTION revodivi.take_offer_check(p_device revodivi.devices, p_merchant revodivi.merchants)
RETURNS boolean
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_window timestamptz := date_trunc('minute', now());
    v_checks integer;
BEGIN
    DELETE FROM revodivi.offer_check_windows
     WHERE device_id = p_device.id AND window_start < v_window - interval '10 minutes';
    INSERT INTO revodivi.offer_check_windows AS w (device_id, window_start, checks)
    VALUES (p_device.id, v_window, 1)
    ON CONFLICT (device_id, window_start) DO UPDATE
        SET checks = w.checks + 1
      WHERE w.checks <= p_merchant.offer_checks_per_minute
    RETURNING checks INTO v_checks;
    RETURN v_checks IS NOT NULL AND v_checks <= p_merchant.offer_checks_per_minute;
END
$$;

-- Finds an offer by code for a register and checks whether it can be used
-- now. The offer row is locked when p_lock is set (confirmation).
CREATE FUNCTION revodivi.find_usable_offer(
    p_device revodivi.devices, p_merchant revodivi.merchants, p_code text, p_lock boolean,
    OUT offer revodivi.offers, OUT error text)
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_code text := revodivi.normalize_offer_code(p_code);
    v_customer revodivi.customers;
    v_used integer;
BEGIN
    IF v_code IS NULL THEN
        error := 'OFFER_NOT_FOUND';
        RETURN;
    END IF;
    IF p_lock THEN
        SELECT * INTO offer FROM revodivi.offers WHERE code = v_code FOR UPDATE;
    ELSE
        SELECT * INTO offer FROM revodivi.offers WHERE code = v_code;
    END IF;
    IF offer.id IS NULL THEN
        error := 'OFFER_NOT_FOUND';
    ELSIF offer.merchant_id <> p_merchant.id OR NOT offer.active OR NOT p_merchant.active
          OR offer.currency <> p_merchant.currency THEN
        error := 'OFFER_UNAVAILABLE';
    ELSIF offer.allowed_device_ids IS NOT NULL AND NOT (p_device.id = ANY (offer.allowed_device_ids)) THEN
        error := 'OFFER_BRANCH_UNAVAILABLE';
    ELSIF now() < offer.starts_at THEN
        error := 'OFFER_NOT_STARTED';
    ELSIF now() >= offer.expires_at THEN
        error := 'OFFER_EXPIRED';
    END IF;
    IF error IS NOT NULL THEN
        RETURN;
    END IF;
    SELECT count(*) INTO v_used FROM revodivi.offer_confirmations
     WHERE offer_id = offer.id AND status = 'confirmed';
    IF offer.single_use AND v_used > 0 THEN
        error := 'OFFER_USED';
    ELSIF offer.redemption_limit > 0 AND v_used >= offer.redemption_limit THEN
        error := 'OFFER_LIMIT_REACHED';
    ELSE
        SELECT * INTO v_customer FROM revodivi.customers WHERE id = offer.customer_id;
        IF offer.requires_verified_phone AND NOT v_customer.phone_verified THEN
            error := 'OFFER_IDENTITY_REQUIRED';
        END IF;
    END IF;
END
$$;

-- The saving an offer gives for a request, or the refusal code.
CREATE FUNCTION revodivi.evaluate_offer(
    p_offer revodivi.offers, p_total bigint, p_eligible bigint, p_free_item bigint,
    p_cashier_confirmed boolean, p_items jsonb,
    OUT discount_minor bigint, OUT net_minor bigint, OUT error text)
LANGUAGE plpgsql STABLE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_item jsonb;
    v_items_total numeric := 0;
    v_matching_total numeric := 0;
    v_matching_quantity bigint := 0;
    v_price bigint;
    v_discount numeric;
BEGIN
    IF p_cashier_confirmed IS NOT TRUE
       OR p_total IS NULL OR p_total NOT BETWEEN 1 AND 99999999
       OR p_eligible IS NULL OR p_eligible NOT BETWEEN 1 AND p_total
       OR p_free_item IS NULL OR p_free_item NOT BETWEEN 0 AND p_total
       OR (p_offer.kind = 'bogo' AND p_free_item = 0)
       OR (p_offer.kind <> 'bogo' AND p_free_item <> 0)
       OR p_items IS NULL OR jsonb_typeof(p_items) <> 'array' OR jsonb_array_length(p_items) > 100 THEN
        error := 'OFFER_ITEMS_INVALID';
        RETURN;
    END IF;
    IF p_offer.validation_mode = 'catalog' THEN
        SELECT price_minor INTO v_price FROM revodivi.products
         WHERE id = p_offer.product_id AND merchant_id = p_offer.merchant_id AND active;
    END IF;
    FOR v_item IN SELECT value FROM jsonb_array_elements(p_items) LOOP
        IF jsonb_typeof(v_item) <> 'object' OR NOT revodivi.is_uuid(v_item ->> 'product_id')
           OR jsonb_typeof(v_item -> 'quantity') IS DISTINCT FROM 'number'
           OR jsonb_typeof(v_item -> 'unit_price_minor') IS DISTINCT FROM 'number'
           OR (v_item ->> 'quantity') !~ '^[0-9]{1,3}$' OR (v_item ->> 'unit_price_minor') !~ '^[0-9]{1,15}$'
           OR (v_item ->> 'quantity')::integer NOT BETWEEN 1 AND 999 THEN
            error := 'OFFER_ITEMS_INVALID';
            RETURN;
        END IF;
        v_items_total := v_items_total + (v_item ->> 'quantity')::numeric * (v_item ->> 'unit_price_minor')::numeric;
        IF p_offer.validation_mode = 'catalog' AND (v_item ->> 'product_id')::uuid = p_offer.product_id THEN
            IF v_price IS NULL OR (v_item ->> 'unit_price_minor')::bigint <> v_price THEN
                error := 'OFFER_ITEMS_INVALID';
                RETURN;
            END IF;
            v_matching_total := v_matching_total + (v_item ->> 'quantity')::numeric * v_price;
            v_matching_quantity := v_matching_quantity + (v_item ->> 'quantity')::bigint;
        END IF;
    END LOOP;
    IF v_items_total > p_total THEN
        error := 'OFFER_ITEMS_INVALID';
        RETURN;
    END IF;
    IF p_offer.validation_mode = 'catalog' THEN
        -- The register works the eligible amount out from the offer's product lines.
        IF v_matching_quantity = 0 OR v_matching_total <> p_eligible
           OR (p_offer.kind = 'bogo' AND (p_free_item <> v_price OR v_matching_quantity < 2)) THEN
            error := 'OFFER_ITEMS_INVALID';
            RETURN;
        END IF;
    END IF;
    IF p_eligible < p_offer.minimum_spend_minor THEN
        error := 'OFFER_MINIMUM_SPEND';
        RETURN;
    END IF;

    v_discount := CASE p_offer.kind
        WHEN 'percentage' THEN trunc(p_eligible::numeric * p_offer.percentage_bps / 10000)
        WHEN 'fixed' THEN least(p_offer.amount_minor, p_eligible)
        ELSE least(p_free_item, p_eligible)
    END;
    IF p_offer.maximum_discount_minor > 0 THEN
        v_discount := least(v_discount, p_offer.maximum_discount_minor);
    END IF;
    discount_minor := v_discount::bigint;
    net_minor := p_total - discount_minor;
END
$$;

CREATE FUNCTION revodivi.offer_result(p_confirmation revodivi.offer_confirmations, p_code text)
RETURNS jsonb
LANGUAGE sql IMMUTABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT jsonb_build_object(
        'id', p_confirmation.id,
        'status', p_confirmation.status,
        'offer_code', p_code,
        'currency', p_confirmation.currency,
        'total_minor', p_confirmation.total_minor,
        'discount_minor', p_confirmation.discount_minor,
        'net_minor', p_confirmation.net_minor,
        'confirmed_at', revodivi.iso_utc(p_confirmation.created_at),
        'reversed_at', revodivi.iso_utc(p_confirmation.reversed_at))
$$;

CREATE FUNCTION revodivi.stored_offer_result(p_merchant_id uuid, p_key text) RETURNS jsonb
LANGUAGE sql STABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT revodivi.offer_result(c, o.code)
      FROM revodivi.offer_confirmations c
      JOIN revodivi.offers o ON o.id = c.offer_id
     WHERE c.idempotency_key = p_key AND c.merchant_id = p_merchant_id
$$;

CREATE FUNCTION public.inspect_revodivi_offer(p_device_id text, p_device_token text, p_offer_code text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_found record;
    v_customer revodivi.customers;
BEGIN
    IF NOT revodivi.take_offer_check(v_device, v_merchant) THEN
        RETURN jsonb_build_object('error', 'OFFER_RATE_LIMITED');
    END IF;
    SELECT * INTO v_found FROM revodivi.find_usable_offer(v_device, v_merchant, p_offer_code, false);
    IF v_found.error IS NOT NULL THEN
        RETURN jsonb_build_object('error', v_found.error);
    END IF;
    SELECT * INTO v_customer FROM revodivi.customers WHERE id = (v_found.offer).customer_id;
    RETURN jsonb_build_object(
        'code', (v_found.offer).code,
        'currency', (v_found.offer).currency,
        'customer', jsonb_build_object(
            'id', v_customer.id, 'name', v_customer.name,
            'masked_phone', revodivi.mask_phone(v_customer.phone_e164)),
        'title', (v_found.offer).title,
        'description', (v_found.offer).description,
        'starts_at', revodivi.iso_utc((v_found.offer).starts_at),
        'expires_at', revodivi.iso_utc((v_found.offer).expires_at),
        'terms', jsonb_build_object(
            'kind', (v_found.offer).kind,
            'validation_mode', (v_found.offer).validation_mode,
            'product_id', (v_found.offer).product_id,
            'percentage_bps', (v_found.offer).percentage_bps,
            'amount_minor', (v_found.offer).amount_minor,
            'minimum_spend_minor', (v_found.offer).minimum_spend_minor,
            'maximum_discount_minor', (v_found.offer).maximum_discount_minor,
            'qualifying_item_label', (v_found.offer).qualifying_item_label));
END
$$;

CREATE FUNCTION public.preview_revodivi_offer(
    p_device_id text, p_device_token text, p_offer_code text, p_total_minor bigint, p_eligible_minor bigint,
    p_free_item_minor bigint, p_cashier_confirmed boolean, p_items jsonb)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_found record;
    v_saving record;
BEGIN
    IF NOT revodivi.take_offer_check(v_device, v_merchant) THEN
        RETURN jsonb_build_object('error', 'OFFER_RATE_LIMITED');
    END IF;
    SELECT * INTO v_found FROM revodivi.find_usable_offer(v_device, v_merchant, p_offer_code, false);
    IF v_found.error IS NOT NULL THEN
        RETURN jsonb_build_object('error', v_found.error);
    END IF;
    SELECT * INTO v_saving FROM revodivi.evaluate_offer(
        v_found.offer, p_total_minor, p_eligible_minor, p_free_item_minor, p_cashier_confirmed, p_items);
    IF v_saving.error IS NOT NULL THEN
        RETURN jsonb_build_object('error', v_saving.error);
    END IF;
    RETURN jsonb_build_object(
        'currency', (v_found.offer).currency,
        'total_minor', p_total_minor,
        'eligible_minor', p_eligible_minor,
        'discount_minor', v_saving.discount_minor,
        'net_minor', v_saving.net_minor);
END
$$;

CREATE FUNCTION public.confirm_revodivi_offer(
    p_device_id text, p_device_token text, p_offer_code text, p_total_minor bigint, p_eligible_minor bigint,
    p_free_item_minor bigint, p_cashier_confirmed boolean, p_items jsonb, p_idempotency_key text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_existing revodivi.offer_confirmations;
    v_found record;
    v_saving record;
    v_request jsonb;
    v_confirmation revodivi.offer_confirmations;
BEGIN
    PERFORM revodivi.check_idempotency_key(p_idempotency_key);
    PERFORM revodivi.lock_idempotency_key('offer', p_idempotency_key);
    v_request := jsonb_build_object(
        'p_offer_code', revodivi.normalize_offer_code(p_offer_code),
        'p_total_minor', p_total_minor, 'p_eligible_minor', p_eligible_minor,
        'p_free_item_minor', p_free_item_minor, 'p_cashier_confirmed', p_cashier_confirmed,
        'p_items', p_items);

    -- A replay of a recorded confirmation answers its result; the same key
    -- with another request is refused rather than guessed at.
    SELECT * INTO v_existing FROM revodivi.offer_confirmations WHERE idempotency_key = p_idempotency_key;
    IF FOUND THEN
        IF v_existing.merchant_id <> v_merchant.id OR v_existing.request <> v_request THEN
            RETURN jsonb_build_object('error', 'OFFER_CHANGED');
        END IF;
        RETURN revodivi.stored_offer_result(v_merchant.id, p_idempotency_key);
    END IF;
    IF EXISTS (SELECT 1 FROM revodivi.cancelled_keys WHERE kind = 'offer' AND idempotency_key = p_idempotency_key) THEN
        RETURN jsonb_build_object('error', 'OFFER_CHANGED');
    END IF;

    IF NOT revodivi.take_offer_check(v_device, v_merchant) THEN
        RETURN jsonb_build_object('error', 'OFFER_RATE_LIMITED');
    END IF;
    SELECT * INTO v_found FROM revodivi.find_usable_offer(v_device, v_merchant, p_offer_code, true);
    IF v_found.error IS NOT NULL THEN
        RETURN jsonb_build_object('error', v_found.error);
    END IF;
    SELECT * INTO v_saving FROM revodivi.evaluate_offer(
        v_found.offer, p_total_minor, p_eligible_minor, p_free_item_minor, p_cashier_confirmed, p_items);
    IF v_saving.error IS NOT NULL THEN
        RETURN jsonb_build_object('error', v_saving.error);
    END IF;

    INSERT INTO revodivi.offer_confirmations (
        idempotency_key, offer_id, merchant_id, device_id, customer_id, request, currency,
        total_minor, eligible_minor, free_item_minor, discount_minor, net_minor)
    VALUES (
        p_idempotency_key, (v_found.offer).id, v_merchant.id, v_device.id, (v_found.offer).customer_id,
        v_request, (v_found.offer).currency, p_total_minor, p_eligible_minor, p_free_item_minor,
        v_saving.discount_minor, v_saving.net_minor)
    RETURNING * INTO v_confirmation;
    RETURN revodivi.offer_result(v_confirmation, (v_found.offer).code);
END
$$;

CREATE FUNCTION public.get_revodivi_offer_result(p_device_id text, p_device_token text, p_idempotency_key text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
BEGIN
    RETURN revodivi.stored_offer_result(v_device.merchant_id, p_idempotency_key);
END
$$;

-- Refuses the key for good unless a confirmation was already recorded under it.
CREATE FUNCTION public.cancel_revodivi_offer(p_device_id text, p_device_token text, p_idempotency_key text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_result jsonb;
BEGIN
    PERFORM revodivi.check_idempotency_key(p_idempotency_key);
    PERFORM revodivi.lock_idempotency_key('offer', p_idempotency_key);
    v_result := revodivi.stored_offer_result(v_device.merchant_id, p_idempotency_key);
    IF v_result IS NOT NULL THEN
        RETURN jsonb_build_object('status', 'recorded', 'result', v_result);
    END IF;
    IF EXISTS (SELECT 1 FROM revodivi.offer_confirmations WHERE idempotency_key = p_idempotency_key) THEN
        RETURN jsonb_build_object('error', 'OFFER_CHANGED');
    END IF;
    INSERT INTO revodivi.cancelled_keys (kind, idempotency_key, merchant_id, device_id)
    VALUES ('offer', p_idempotency_key, v_device.merchant_id, v_device.id)
    ON CONFLICT (kind, idempotency_key) DO NOTHING;
    RETURN jsonb_build_object('status', 'cancelled');
END
$$;

-- For operators: takes a confirmation back, which frees a single-use offer.
CREATE FUNCTION revodivi.reverse_offer_confirmation(p_confirmation_id uuid) RETURNS void
LANGUAGE sql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
    UPDATE revodivi.offer_confirmations SET status = 'reversed', reversed_at = clock_timestamp()
     WHERE id = p_confirmation_id AND status = 'confirmed'
$$;
