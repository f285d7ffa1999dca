-- What the back office (revodivi-admin) needs beside the terminal's
-- procedures: earlier loyalty rule versions kept, point adjustments with
-- their reasons, member and offer codes made here, and one reversal that
-- both a register and the back office use.

-- Every version of a merchant's loyalty rule, so a sale's rule_version still
-- says what it earned under after the rule changed.
CREATE TABLE revodivi.loyalty_rule_versions (
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    version integer NOT NULL,
    enabled boolean NOT NULL,
    points_per_currency_unit numeric NOT NULL,
    min_spend_minor bigint NOT NULL,
    max_points_per_transaction bigint NOT NULL,
    bonus_enabled boolean NOT NULL,
    bonus_multiplier numeric NOT NULL,
    bonus_start_date date,
    bonus_end_date date,
    valid_from timestamptz NOT NULL,
    PRIMARY KEY (merchant_id, version)
);

CREATE FUNCTION revodivi.record_rule_version() RETURNS trigger
LANGUAGE plpgsql
SET search_path = revodivi, pg_temp
AS $$
BEGIN
    -- A rule deleted and made again starts at version 1 once more: the row
    -- of that number then describes the rule now in force.
    INSERT INTO revodivi.loyalty_rule_versions (
        merchant_id, version, enabled, points_per_currency_unit, min_spend_minor,
        max_points_per_transaction, bonus_enabled, bonus_multiplier, bonus_start_date,
        bonus_end_date, valid_from)
    VALUES (
        NEW.merchant_id, NEW.version, NEW.enabled, NEW.points_per_currency_unit, NEW.min_spend_minor,
        NEW.max_points_per_transaction, NEW.bonus_enabled, NEW.bonus_multiplier, NEW.bonus_start_date,
        NEW.bonus_end_date, NEW.updated_at)
    ON CONFLICT (merchant_id, version) DO UPDATE
        SET enabled = EXCLUDED.enabled,
            points_per_currency_unit = EXCLUDED.points_per_currency_unit,
            min_spend_minor = EXCLUDED.min_spend_minor,
            max_points_per_transaction = EXCLUDED.max_points_per_transaction,
            bonus_enabled = EXCLUDED.bonus_enabled,
            bonus_multiplier = EXCLUDED.bonus_multiplier,
            bonus_start_date = EXCLUDED.bonus_start_date,
            bonus_end_date = EXCLUDED.bonus_end_date,
            valid_from = EXCLUDED.valid_from;
    RETURN NULL;
END
$$;
CREATE TRIGGER loyalty_rules_history AFTER INSERT OR UPDATE ON revodivi.loyalty_rules
    FOR EACH ROW EXECUTE FUNCTION revodivi.record_rule_version();

INSERT INTO revodivi.loyalty_rule_versions (
    merchant_id, version, enabled, points_per_currency_unit, min_spend_minor,
    max_points_per_transaction, bonus_enabled, bonus_multiplier, bonus_start_date, bonus_end_date,
    valid_from)
SELECT merchant_id, version, enabled, points_per_currency_unit, min_spend_minor,
       max_points_per_transaction, bonus_enabled, bonus_multiplier, bonus_start_date, bonus_end_date,
       updated_at
  FROM revodivi.loyalty_rules;

-- Points given or taken by hand, each with the reason the operator gave.
CREATE TABLE revodivi.wallet_adjustments (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    customer_id uuid NOT NULL REFERENCES revodivi.customers (id) ON DELETE CASCADE,
    points bigint NOT NULL CHECK (points <> 0 AND abs(points) <= 9007199254740991),
    balance_after revodivi.safe_amount NOT NULL,
    reason text NOT NULL CHECK (length(btrim(reason)) BETWEEN 3 AND 240),
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX wallet_adjustments_wallet_idx
    ON revodivi.wallet_adjustments (merchant_id, customer_id, created_at DESC);

-- Adds (or, when negative, takes) points and records why; answers the new
-- balance. Points held by an active reservation cannot be taken.
CREATE FUNCTION revodivi.adjust_wallet(
    p_merchant_id uuid, p_customer_id uuid, p_points bigint, p_reason text)
RETURNS bigint
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_reason text := btrim(coalesce(p_reason, ''));
    v_wallet revodivi.wallets;
BEGIN
    IF length(v_reason) NOT BETWEEN 3 AND 240 THEN
        RAISE EXCEPTION 'An adjustment reason of 3 to 240 characters is required' USING ERRCODE = '22023';
    END IF;
    IF p_points IS NULL OR p_points = 0 THEN
        RAISE EXCEPTION 'An adjustment needs a number of points other than 0' USING ERRCODE = '22023';
    END IF;
    INSERT INTO revodivi.wallets (customer_id, merchant_id) VALUES (p_customer_id, p_merchant_id)
        ON CONFLICT DO NOTHING;
    SELECT * INTO v_wallet FROM revodivi.wallets
     WHERE customer_id = p_customer_id AND merchant_id = p_merchant_id
     FOR UPDATE;
    IF p_points < 0 AND -p_points > revodivi.available_points(p_merchant_id, p_customer_id) THEN
        RAISE EXCEPTION 'Insufficient points';
    END IF;
    IF p_points > 9007199254740991 - v_wallet.balance THEN
        RAISE EXCEPTION 'The balance would pass the largest number of points a wallet holds'
            USING ERRCODE = '22003';
    END IF;
    UPDATE revodivi.wallets SET balance = balance + p_points, updated_at = now()
     WHERE customer_id = p_customer_id AND merchant_id = p_merchant_id
    RETURNING * INTO v_wallet;
    INSERT INTO revodivi.wallet_adjustments (merchant_id, customer_id, points, balance_after, reason)
    VALUES (p_merchant_id, p_customer_id, p_points, v_wallet.balance, v_reason);
    RETURN v_wallet.balance;
END
$$;

-- A random code from a 32-symbol alphabet, so each random byte maps to one
-- symbol without bias.
CREATE FUNCTION revodivi.random_code(p_alphabet text, p_length integer) RETURNS text
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_bytes bytea := revodivi.random_bytes(p_length);
    v_code text := '';
BEGIN
    FOR i IN 0..p_length - 1 LOOP
        v_code := v_code || substr(p_alphabet, (get_byte(v_bytes, i) % 32) + 1, 1);
    END LOOP;
    RETURN v_code;
END
$$;

-- A member code nobody has: "VT-" and six symbols of the pair codes'
-- alphabet, which leaves out the look-alikes 0, O, 1 and I.
CREATE FUNCTION revodivi.new_member_code() RETURNS text
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_code text;
BEGIN
    LOOP
        v_code := 'VT-' || revodivi.random_code('ABCDEFGHJKLMNPQRSTUVWXYZ23456789', 6);
        EXIT WHEN NOT EXISTS (SELECT 1 FROM revodivi.customers WHERE member_code = v_code);
    END LOOP;
    RETURN v_code;
END
$$;

-- An offer code nobody has: "VTO-" and eight base32 symbols (a cashier's
-- typed 0 and 1 are read as O and I).
CREATE FUNCTION revodivi.new_offer_code() RETURNS text
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_code text;
BEGIN
    LOOP
        v_code := 'VTO-' || revodivi.random_code('ABCDEFGHIJKLMNOPQRSTUVWXYZ234567', 8);
        EXIT WHEN NOT EXISTS (SELECT 1 FROM revodivi.offers WHERE code = v_code);
    END LOOP;
    RETURN v_code;
END
$$;

-- Takes back the points a sale awarded and gives back the points it
-- redeemed, once; reversing a reversed sale changes nothing. Points already
-- spent cannot be taken back: the wallet stops at 0 and the rest is noted.
-- p_device_id is the register that reversed it, or null for the back office.
CREATE FUNCTION revodivi.reverse_sale(
    p_merchant_id uuid, p_sale_id text, p_reason text, p_device_id uuid)
RETURNS revodivi.sales
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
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
     WHERE id = p_sale_id::uuid AND merchant_id = p_merchant_id
     FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Sale not found';
    END IF;
    IF v_sale.status = 'reversed' THEN
        RETURN v_sale;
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
           reversed_by_device = p_device_id, reversal_shortfall = v_shortfall
     WHERE id = v_sale.id
    RETURNING * INTO v_sale;
    RETURN v_sale;
END
$$;

-- The register's reversal is the shared one, for the register's merchant.
CREATE OR REPLACE FUNCTION public.reverse_universal_pos_sale(
    p_device_id text, p_device_token text, p_sale_id text, p_reason text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
BEGIN
    RETURN revodivi.sale_result(
        revodivi.reverse_sale(v_device.merchant_id, p_sale_id, p_reason, v_device.id));
END
$$;
