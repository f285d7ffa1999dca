-- Tables of the loyalty backend. Amounts are integers of minor units and
-- points are whole numbers; both stay within the safe-integer range the
-- terminal can represent exactly.

CREATE DOMAIN revodivi.safe_amount AS bigint CHECK (VALUE BETWEEN 0 AND 9007199254740991);

CREATE TABLE revodivi.currencies (
    code text PRIMARY KEY,
    minor_digits integer NOT NULL CHECK (minor_digits IN (2, 3))
);
INSERT INTO revodivi.currencies (code, minor_digits)
VALUES ('USD', 2), ('ILS', 2), ('EUR', 2), ('JOD', 3);

CREATE TABLE revodivi.merchants (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    name text NOT NULL CHECK (btrim(name) <> ''),
    currency text NOT NULL REFERENCES revodivi.currencies (code),
    active boolean NOT NULL DEFAULT true,
    offer_checks_per_minute integer NOT NULL DEFAULT 30 CHECK (offer_checks_per_minute > 0),
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE revodivi.devices (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    label text NOT NULL,
    platform text NOT NULL,
    -- Only the SHA-256 of the token is kept; the token itself is shown once.
    token_hash bytea NOT NULL CHECK (octet_length(token_hash) = 32),
    created_at timestamptz NOT NULL DEFAULT now(),
    last_seen_at timestamptz,
    revoked_at timestamptz
);
CREATE INDEX devices_merchant_idx ON revodivi.devices (merchant_id);

CREATE TABLE revodivi.pair_codes (
    -- SHA-256 of the 12 code characters without dashes, upper case.
    code_hash bytea PRIMARY KEY CHECK (octet_length(code_hash) = 32),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    device_label text NOT NULL CHECK (btrim(device_label) <> ''),
    expires_at timestamptz NOT NULL,
    used_at timestamptz,
    device_id uuid REFERENCES revodivi.devices (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE revodivi.loyalty_rules (
    merchant_id uuid PRIMARY KEY REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    enabled boolean NOT NULL DEFAULT true,
    points_per_currency_unit numeric NOT NULL DEFAULT 1 CHECK (points_per_currency_unit >= 0),
    min_spend_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    max_points_per_transaction bigint NOT NULL DEFAULT 0
        CHECK (max_points_per_transaction BETWEEN 0 AND 2147483647),
    bonus_enabled boolean NOT NULL DEFAULT false,
    bonus_multiplier numeric NOT NULL DEFAULT 1 CHECK (bonus_multiplier >= 0),
    bonus_start_date date,
    bonus_end_date date,
    version integer NOT NULL DEFAULT 1,
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE revodivi.products (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    barcode text NOT NULL CHECK (btrim(barcode) <> ''),
    name text NOT NULL CHECK (btrim(name) <> ''),
    name_ar text NOT NULL DEFAULT '',
    price_minor revodivi.safe_amount NOT NULL,
    active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (merchant_id, barcode)
);

CREATE TABLE revodivi.customers (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    member_code text NOT NULL UNIQUE CHECK (member_code ~ '^VT-[A-Z0-9]{6}$'),
    name text NOT NULL CHECK (btrim(name) <> ''),
    phone_e164 text UNIQUE CHECK (phone_e164 ~ '^\+[1-9][0-9]{7,14}$'),
    phone_digits text GENERATED ALWAYS AS (substr(phone_e164, 2)) STORED,
    phone_verified boolean NOT NULL DEFAULT false,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE revodivi.wallets (
    customer_id uuid NOT NULL REFERENCES revodivi.customers (id) ON DELETE CASCADE,
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    -- Points, including those held by an active reservation.
    balance revodivi.safe_amount NOT NULL DEFAULT 0,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (customer_id, merchant_id)
);
CREATE INDEX wallets_merchant_idx ON revodivi.wallets (merchant_id);

CREATE TABLE revodivi.redemption_settings (
    merchant_id uuid PRIMARY KEY REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    enabled boolean NOT NULL DEFAULT true,
    -- redemption_points points are worth redemption_value_minor minor units.
    redemption_points bigint NOT NULL CHECK (redemption_points BETWEEN 1 AND 9007199254740991),
    redemption_value_minor bigint NOT NULL
        CHECK (redemption_value_minor BETWEEN 1 AND 9007199254740991),
    min_redeem_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    max_redeem_minor revodivi.safe_amount NOT NULL,
    -- Largest share of one sale's total that points may pay, in basis points.
    max_transaction_share_bps integer NOT NULL DEFAULT 10000
        CHECK (max_transaction_share_bps BETWEEN 1 AND 10000),
    -- Largest discount one customer may take per UTC day; 0 means no limit.
    daily_limit_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    CHECK (max_redeem_minor >= min_redeem_minor)
);

CREATE TABLE revodivi.daily_redemptions (
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    customer_id uuid NOT NULL REFERENCES revodivi.customers (id) ON DELETE CASCADE,
    day date NOT NULL,
    redeemed_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    PRIMARY KEY (merchant_id, customer_id, day)
);

CREATE TABLE revodivi.reserved_rewards (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    customer_id uuid NOT NULL REFERENCES revodivi.customers (id) ON DELETE CASCADE,
    currency text NOT NULL REFERENCES revodivi.currencies (code),
    value_minor bigint NOT NULL CHECK (value_minor BETWEEN 1 AND 9007199254740991),
    points bigint NOT NULL CHECK (points BETWEEN 1 AND 9007199254740991),
    expires_at timestamptz NOT NULL,
    status text NOT NULL DEFAULT 'reserved' CHECK (status IN ('reserved', 'used', 'cancelled')),
    used_by_sale uuid,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX reserved_rewards_customer_idx
    ON revodivi.reserved_rewards (merchant_id, customer_id) WHERE status = 'reserved';

CREATE TABLE revodivi.sales (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    idempotency_key text NOT NULL UNIQUE CHECK (length(idempotency_key) BETWEEN 1 AND 128),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    device_id uuid NOT NULL REFERENCES revodivi.devices (id) ON DELETE CASCADE,
    customer_id uuid REFERENCES revodivi.customers (id),
    customer_ref text NOT NULL,
    client_sale_id text,
    total_minor revodivi.safe_amount NOT NULL,
    currency text NOT NULL REFERENCES revodivi.currencies (code),
    discount_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    line_items jsonb NOT NULL,
    occurred_at timestamptz NOT NULL,
    -- processed: points awarded; recorded: no points earned; redeemed: paid
    -- partly with points; unclaimed: no known customer; reversed.
    status text NOT NULL CHECK (status IN ('processed', 'recorded', 'redeemed', 'unclaimed', 'reversed')),
    awarded_points revodivi.safe_amount NOT NULL DEFAULT 0,
    redeemed_points revodivi.safe_amount NOT NULL DEFAULT 0,
    redemption_id uuid REFERENCES revodivi.reserved_rewards (id),
    rule_version integer,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
    reversed_at timestamptz,
    reversal_reason text,
    reversed_by_device uuid REFERENCES revodivi.devices (id),
    -- Points that could not be taken back on reversal because they were spent.
    reversal_shortfall revodivi.safe_amount NOT NULL DEFAULT 0
);
CREATE INDEX sales_device_history_idx ON revodivi.sales (device_id, created_at DESC, id DESC);

CREATE TABLE revodivi.cancelled_keys (
    kind text NOT NULL CHECK (kind IN ('sale', 'offer')),
    idempotency_key text NOT NULL,
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    device_id uuid NOT NULL REFERENCES revodivi.devices (id) ON DELETE CASCADE,
    cancelled_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (kind, idempotency_key)
);

CREATE TABLE revodivi.offers (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    customer_id uuid NOT NULL REFERENCES revodivi.customers (id) ON DELETE CASCADE,
    code text NOT NULL UNIQUE CHECK (code ~ '^VTO-([A-Z2-7]{8}|[a-f0-9]{32})$'),
    currency text NOT NULL REFERENCES revodivi.currencies (code),
    kind text NOT NULL CHECK (kind IN ('percentage', 'fixed', 'bogo')),
    validation_mode text NOT NULL CHECK (validation_mode IN ('catalog', 'cashier')),
    product_id uuid REFERENCES revodivi.products (id),
    percentage_bps integer CHECK (percentage_bps BETWEEN 1 AND 10000),
    amount_minor bigint CHECK (amount_minor BETWEEN 1 AND 99999999),
    minimum_spend_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    maximum_discount_minor revodivi.safe_amount NOT NULL DEFAULT 0,
    qualifying_item_label text NOT NULL DEFAULT '',
    title text NOT NULL,
    description text NOT NULL DEFAULT '',
    starts_at timestamptz NOT NULL DEFAULT now(),
    expires_at timestamptz NOT NULL,
    single_use boolean NOT NULL DEFAULT true,
    -- Confirmations allowed in all; 0 means no limit beyond single use.
    redemption_limit integer NOT NULL DEFAULT 0 CHECK (redemption_limit >= 0),
    requires_verified_phone boolean NOT NULL DEFAULT false,
    -- Registers that may confirm the offer; null means every register.
    allowed_device_ids uuid[],
    active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    CHECK (kind <> 'percentage' OR percentage_bps IS NOT NULL),
    CHECK (kind <> 'fixed' OR amount_minor IS NOT NULL),
    CHECK (validation_mode <> 'catalog' OR product_id IS NOT NULL),
    CHECK (expires_at > starts_at)
);

CREATE TABLE revodivi.offer_confirmations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    idempotency_key text NOT NULL UNIQUE CHECK (length(idempotency_key) BETWEEN 1 AND 128),
    offer_id uuid NOT NULL REFERENCES revodivi.offers (id) ON DELETE CASCADE,
    merchant_id uuid NOT NULL REFERENCES revodivi.merchants (id) ON DELETE CASCADE,
    device_id uuid NOT NULL REFERENCES revodivi.devices (id) ON DELETE CASCADE,
    customer_id uuid NOT NULL REFERENCES revodivi.customers (id),
    request jsonb NOT NULL,
    currency text NOT NULL REFERENCES revodivi.currencies (code),
    total_minor revodivi.safe_amount NOT NULL,
    eligible_minor revodivi.safe_amount NOT NULL,
    free_item_minor revodivi.safe_amount NOT NULL,
    discount_minor revodivi.safe_amount NOT NULL,
    net_minor revodivi.safe_amount NOT NULL,
    status text NOT NULL DEFAULT 'confirmed' CHECK (status IN ('confirmed', 'reversed')),
    created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
    reversed_at timestamptz
);
CREATE INDEX offer_confirmations_offer_idx ON revodivi.offer_confirmations (offer_id) WHERE status = 'confirmed';

CREATE TABLE revodivi.offer_check_windows (
    device_id uuid NOT NULL REFERENCES revodivi.devices (id) ON DELETE CASCADE,
    window_start timestamptz NOT NULL,
    checks integer NOT NULL,
    PRIMARY KEY (device_id, window_start)
);

CREATE TABLE revodivi.releases (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    version text NOT NULL UNIQUE CHECK (version ~ '^v*[0-9]+\.[0-9]+\.[0-9]+([-+].*)?$'),
    manifest jsonb NOT NULL CHECK (jsonb_typeof(manifest) = 'object'),
    created_at timestamptz NOT NULL DEFAULT now()
);
