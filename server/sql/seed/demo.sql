-- Demo data for a local backend: one merchant in USD with a bonus window
-- around today, a catalogue, customers with balances and reservations, and
-- offers of every kind and validation mode. Safe to load more than once.
BEGIN;

INSERT INTO revodivi.merchants (id, name, currency)
VALUES ('7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', 'VELTO Demo Market', 'USD')
ON CONFLICT (id) DO NOTHING;

INSERT INTO revodivi.loyalty_rules (
    merchant_id, enabled, points_per_currency_unit, min_spend_minor, max_points_per_transaction,
    bonus_enabled, bonus_multiplier, bonus_start_date, bonus_end_date)
VALUES ('7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', true, 1.5, 100, 500,
        true, 2, (now() AT TIME ZONE 'UTC')::date - 2, (now() AT TIME ZONE 'UTC')::date + 14)
ON CONFLICT (merchant_id) DO NOTHING;

-- 100 points are worth 1.00 USD; 1.00 to 50.00 per sale, 100.00 a day, at
-- most half of a sale.
INSERT INTO revodivi.redemption_settings (
    merchant_id, enabled, redemption_points, redemption_value_minor, min_redeem_minor, max_redeem_minor,
    max_transaction_share_bps, daily_limit_minor)
VALUES ('7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', true, 100, 100, 100, 5000, 5000, 10000)
ON CONFLICT (merchant_id) DO NOTHING;

INSERT INTO revodivi.products (merchant_id, barcode, name, name_ar, price_minor)
SELECT '7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', barcode, name, name_ar, price_minor
  FROM (VALUES
    ('6291041500213', 'Arabic Coffee 250 g', 'قهوة عربية ٢٥٠ غ', 850),
    ('6291041500220', 'Cardamom Tea 20 bags', 'شاي بالهيل ٢٠ كيس', 425),
    ('6291041500237', 'Medjool Dates 500 g', 'تمر مجدول ٥٠٠ غ', 1299),
    ('6291041500244', 'Olive Oil 1 L', 'زيت زيتون ١ لتر', 1575),
    ('6291041500251', 'Za''atar Mix 200 g', 'خلطة زعتر ٢٠٠ غ', 499),
    ('6291041500268', 'Labneh 400 g', 'لبنة ٤٠٠ غ', 375),
    ('6291041500275', 'Halloumi Cheese 250 g', 'جبنة حلوم ٢٥٠ غ', 650),
    ('6291041500282', 'Pita Bread 6 pcs', 'خبز عربي ٦ أرغفة', 199),
    ('6291041500299', 'Hummus 300 g', 'حمص ٣٠٠ غ', 325),
    ('6291041500305', 'Tahini 450 g', 'طحينة ٤٥٠ غ', 599),
    ('6291041500312', 'Mineral Water 1.5 L', 'مياه معدنية ١٫٥ لتر', 89),
    ('6291041500329', 'Orange Juice 1 L', 'عصير برتقال ١ لتر', 349),
    ('6291041500336', 'Basmati Rice 2 kg', 'أرز بسمتي ٢ كغ', 1150),
    ('6291041500343', 'Lentils 1 kg', 'عدس ١ كغ', 275),
    ('6291041500350', 'Baklava Box', 'علبة بقلاوة', 2499),
    ('6291041500367', 'Maamoul Cookies', 'كعك المعمول', 899),
    ('6291041500374', 'Pistachios 250 g', 'فستق حلبي ٢٥٠ غ', 1399),
    ('6291041500381', 'Rose Water 250 ml', 'ماء الورد ٢٥٠ مل', 299),
    ('6291041500398', 'Sumac 100 g', 'سماق ١٠٠ غ', 249),
    ('6291041500404', 'Ayran Yogurt Drink', 'لبن عيران', 129),
    ('6291041500411', 'Gift Card', '', 0)
  ) AS catalogue (barcode, name, name_ar, price_minor)
ON CONFLICT (merchant_id, barcode) DO NOTHING;

INSERT INTO revodivi.customers (id, member_code, name, phone_e164, phone_verified)
VALUES
    ('c0ffee00-0000-4000-8000-000000000001', 'VT-AB12CD', 'Layla Haddad', '+970591234567', true),
    ('c0ffee00-0000-4000-8000-000000000002', 'VT-QX7K2M', 'Omar Saleh', '+962791112233', true),
    ('c0ffee00-0000-4000-8000-000000000003', 'VT-9PLM4R', 'Sara Khoury', '+14155550123', false),
    ('c0ffee00-0000-4000-8000-000000000004', 'VT-ZK81TT', 'Yousef Nassar', '+972541234567', true),
    ('c0ffee00-0000-4000-8000-000000000005', 'VT-HN55QA', 'نور الهدى', '+971501234567', true),
    ('c0ffee00-0000-4000-8000-000000000006', 'VT-MM3E8W', 'Maya Aziz', '+447700900123', true),
    ('c0ffee00-0000-4000-8000-000000000007', 'VT-R2D2C3', 'Rami Aziz', NULL, false)
ON CONFLICT (id) DO NOTHING;

INSERT INTO revodivi.wallets (customer_id, merchant_id, balance)
SELECT customer_id::uuid, '7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', balance
  FROM (VALUES
    ('c0ffee00-0000-4000-8000-000000000001', 2500),
    ('c0ffee00-0000-4000-8000-000000000002', 12000),
    ('c0ffee00-0000-4000-8000-000000000003', 40),
    ('c0ffee00-0000-4000-8000-000000000004', 900),
    ('c0ffee00-0000-4000-8000-000000000005', 5300),
    ('c0ffee00-0000-4000-8000-000000000006', 0)
  ) AS w (customer_id, balance)
ON CONFLICT DO NOTHING;

-- Rewards reserved in the customer app: 5.00 for 500 points, and 2.50 for 250.
INSERT INTO revodivi.reserved_rewards (id, merchant_id, customer_id, currency, value_minor, points, expires_at)
VALUES
    ('feed0000-0000-4000-8000-000000000001', '7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01',
     'c0ffee00-0000-4000-8000-000000000002', 'USD', 500, 500, now() + interval '30 days'),
    ('feed0000-0000-4000-8000-000000000002', '7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01',
     'c0ffee00-0000-4000-8000-000000000005', 'USD', 250, 250, now() + interval '2 hours')
ON CONFLICT (id) DO NOTHING;

INSERT INTO revodivi.offers (
    merchant_id, customer_id, code, currency, kind, validation_mode, product_id, percentage_bps,
    amount_minor, minimum_spend_minor, maximum_discount_minor, qualifying_item_label, title, description,
    starts_at, expires_at)
SELECT '7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', customer_id::uuid, code, 'USD', kind, mode,
       (SELECT id FROM revodivi.products
         WHERE merchant_id = '7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01' AND barcode = product_barcode),
       bps, amount, minimum, maximum, label, title, description, now() - interval '1 day', now() + interval '90 days'
  FROM (VALUES
    ('c0ffee00-0000-4000-8000-000000000001', 'VTO-PCTCAT22', 'percentage', 'catalog', '6291041500213',
     1250, NULL, 0, 500, 'Arabic Coffee 250 g | قهوة عربية ٢٥٠ غ',
     '12.5% off Arabic coffee | خصم ١٢٫٥٪ على القهوة العربية', 'Coffee lovers offer'),
    ('c0ffee00-0000-4000-8000-000000000001', 'VTO-PCTCASH2', 'percentage', 'cashier', NULL,
     1000, NULL, 2000, 1500, '',
     '10% off your basket | خصم ١٠٪ على سلتك', 'Minimum eligible spend 20.00'),
    ('c0ffee00-0000-4000-8000-000000000002', 'VTO-FIXCATAA', 'fixed', 'catalog', '6291041500350',
     NULL, 500, 0, 0, 'Baklava Box',
     '5.00 off a baklava box', ''),
    ('c0ffee00-0000-4000-8000-000000000002', 'VTO-FIXCASHB', 'fixed', 'cashier', NULL,
     NULL, 300, 1000, 0, '',
     '3.00 off | خصم ٣ دولار', E'Any purchase of 10.00 or more\nأي مشتريات بقيمة ١٠ أو أكثر'),
    ('c0ffee00-0000-4000-8000-000000000004', 'VTO-BOGOCATZ', 'bogo', 'catalog', '6291041500282',
     NULL, NULL, 0, 0, 'Pita Bread 6 pcs | خبز عربي',
     'Buy one pita pack, get one free | اشترِ خبزاً واحصل على الثاني مجاناً', ''),
    ('c0ffee00-0000-4000-8000-000000000004', 'VTO-BOGOCASH', 'bogo', 'cashier', NULL,
     NULL, NULL, 0, 1000, 'Any juice',
     'Buy one juice, get one free', 'The cheaper item is free'),
    ('c0ffee00-0000-4000-8000-000000000005', 'VTO-0123456789abcdef0123456789abcdef', 'percentage', 'cashier', NULL,
     2000, NULL, 0, 2000, '',
     'Welcome 20% | خصم ترحيبي ٢٠٪', '')
  ) AS o (customer_id, code, kind, mode, product_barcode, bps, amount, minimum, maximum, label, title, description)
ON CONFLICT (code) DO NOTHING;

COMMIT;
