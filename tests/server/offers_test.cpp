#include "support/backend_test.h"

#include <algorithm>
#include <cctype>

namespace revodivi::gateway::test {
namespace {

struct OfferSpec {
    std::string kind = "percentage";
    std::string mode = "cashier";
    std::optional<std::string> productId;
    std::optional<long long> bps = 1000;
    std::optional<long long> amount;
    long long minimum = 0;
    long long maximum = 0;
    std::string startsIn = "-1 day";
    std::string expiresIn = "30 days";
    bool singleUse = true;
    long long limit = 0;
    bool requiresVerifiedPhone = false;
};

class OfferTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        customer = merchant.addCustomer("Offer Holder", 0, std::nullopt);
    }

    std::string addOffer(const OfferSpec& spec,
                         const std::optional<std::string>& forMerchant = std::nullopt) {
        const std::string code = db.scalar(
            "SELECT 'VTO-' || translate(upper(substr(md5(gen_random_uuid()::text), 1, 8)), "
            "'0189ABCDEF', 'OIKLABCDEF')");
        db.query("INSERT INTO revodivi.offers (merchant_id, customer_id, code, currency, kind, "
                 "validation_mode, product_id, percentage_bps, amount_minor, minimum_spend_minor, "
                 "maximum_discount_minor, title, description, starts_at, expires_at, single_use, "
                 "redemption_limit, requires_verified_phone) VALUES ($1, $2, $3, 'USD', $4, $5, "
                 "nullif($6, '')::uuid, nullif($7, '')::integer, nullif($8, '')::bigint, $9, $10, "
                 "'Title | عنوان', 'Description', now() + $11::interval, now() + $12::interval, "
                 "$13, $14, $15)",
                 {forMerchant.value_or(merchant.merchantId), customer.id, code, spec.kind,
                  spec.mode, spec.productId.value_or(""), spec.bps ? std::to_string(*spec.bps) : "",
                  spec.amount ? std::to_string(*spec.amount) : "", std::to_string(spec.minimum),
                  std::to_string(spec.maximum), spec.startsIn, spec.expiresIn,
                  spec.singleUse ? "true" : "false", std::to_string(spec.limit),
                  spec.requiresVerifiedPhone ? "true" : "false"});
        return code;
    }

    static Json request(const std::string& code, long long total, long long eligible,
                        long long freeItem = 0, Json items = Json::array()) {
        return {{"p_offer_code", code},         {"p_total_minor", total},
                {"p_eligible_minor", eligible}, {"p_free_item_minor", freeItem},
                {"p_cashier_confirmed", true},  {"p_items", std::move(items)}};
    }
    static Json withKey(Json requestArgs, const std::string& key) {
        requestArgs["p_idempotency_key"] = key;
        return requestArgs;
    }
    std::string errorOf(const Json& answer) {
        return answer.is_object() && answer.contains("error") ? answer["error"].get<std::string>()
                                                              : "";
    }

    Customer customer;
};

TEST_F(OfferTest, InspectDescribesTheOfferAndItsCustomer) {
    const std::string product = merchant.addProduct("OFFER-1", "Coffee", "قهوة", 850);
    OfferSpec spec;
    spec.mode = "catalog";
    spec.productId = product;
    spec.bps = 1250;
    spec.minimum = 500;
    spec.maximum = 300;
    const std::string code = addOffer(spec);
    std::string typed = code;
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const Json details = ok("inspect_revodivi_offer", {{"p_offer_code", "  " + typed + " "}});
    EXPECT_EQ(details["currency"], "USD");
    EXPECT_EQ(details["customer"]["id"], customer.id);
    EXPECT_EQ(details["customer"]["name"], "Offer Holder");
    EXPECT_TRUE(details["customer"].contains("masked_phone"));
    EXPECT_EQ(details["title"], "Title | عنوان");
    const Json& terms = details["terms"];
    EXPECT_EQ(terms["kind"], "percentage");
    EXPECT_EQ(terms["validation_mode"], "catalog");
    EXPECT_EQ(terms["product_id"], product);
    EXPECT_EQ(terms["percentage_bps"], 1250);
    EXPECT_EQ(terms["minimum_spend_minor"], 500);
    EXPECT_EQ(terms["maximum_discount_minor"], 300);
}

TEST_F(OfferTest, InspectReportsWhyAnOfferCannotBeUsed) {
    MerchantFixture other(db, http);
    OfferSpec notStarted;
    notStarted.startsIn = "1 day";
    OfferSpec expired;
    expired.startsIn = "-2 days";
    expired.expiresIn = "-1 second";
    OfferSpec identity;
    identity.requiresVerifiedPhone = true;
    db.query("UPDATE revodivi.customers SET phone_verified = false WHERE id = $1", {customer.id});
    const std::string branchOnly = addOffer(OfferSpec{});
    db.query(
        "UPDATE revodivi.offers SET allowed_device_ids = ARRAY[gen_random_uuid()] WHERE code = $1",
        {branchOnly});

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"VTO-AAAAAAAA", "OFFER_NOT_FOUND"},
        {"not a code", "OFFER_NOT_FOUND"},
        {addOffer(OfferSpec{}, other.merchantId), "OFFER_UNAVAILABLE"},
        {branchOnly, "OFFER_BRANCH_UNAVAILABLE"},
        {addOffer(notStarted), "OFFER_NOT_STARTED"},
        {addOffer(expired), "OFFER_EXPIRED"},
        {addOffer(identity), "OFFER_IDENTITY_REQUIRED"},
    };
    for (const auto& [code, error] : cases) {
        const HttpAnswer answer =
            call("inspect_revodivi_offer", reg.args({{"p_offer_code", code}}));
        EXPECT_EQ(answer.status, 200) << code;
        EXPECT_EQ(errorOf(answer.json()), error) << code << ": " << answer.body;
    }
}

struct PreviewCase {
    const char* name;
    OfferSpec spec;
    long long total;
    long long eligible;
    long long freeItem;
    long long discount; // -1: refused
    const char* error;
};

class OfferPreviewTest : public OfferTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(OfferPreviewTest, SavingFollowsKindLimitsAndAmounts) {
    const PreviewCase& c = GetParam();
    const std::string code = addOffer(c.spec);
    const Json preview =
        ok("preview_revodivi_offer", request(code, c.total, c.eligible, c.freeItem));
    if (c.discount < 0) {
        EXPECT_EQ(errorOf(preview), c.error) << preview.dump();
        return;
    }
    ASSERT_EQ(errorOf(preview), "") << preview.dump();
    EXPECT_EQ(preview["currency"], "USD");
    EXPECT_EQ(preview["discount_minor"], c.discount);
    EXPECT_EQ(preview["net_minor"], c.total - c.discount);
}

OfferSpec fixed(long long amount) {
    OfferSpec spec;
    spec.kind = "fixed";
    spec.bps.reset();
    spec.amount = amount;
    return spec;
}
OfferSpec bogo() {
    OfferSpec spec;
    spec.kind = "bogo";
    spec.bps.reset();
    return spec;
}
OfferSpec percent(long long bps, long long minimum = 0, long long maximum = 0) {
    OfferSpec spec;
    spec.bps = bps;
    spec.minimum = minimum;
    spec.maximum = maximum;
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    Cashier, OfferPreviewTest,
    ::testing::Values(
        PreviewCase{"PercentageOfEligible", percent(1250), 5000, 4001, 0, 500, ""},
        PreviewCase{"PercentageCapped", percent(5000, 0, 700), 5000, 5000, 0, 700, ""},
        PreviewCase{"BelowMinimumSpend", percent(1000, 2000), 5000, 1999, 0, -1,
                    "OFFER_MINIMUM_SPEND"},
        PreviewCase{"AtMinimumSpend", percent(1000, 2000), 5000, 2000, 0, 200, ""},
        PreviewCase{"FixedNotAboveEligible", fixed(300), 5000, 200, 0, 200, ""},
        PreviewCase{"Fixed", fixed(300), 5000, 5000, 0, 300, ""},
        PreviewCase{"BogoFreeItem", bogo(), 1000, 1000, 350, 350, ""},
        PreviewCase{"BogoWithoutFreeItem", bogo(), 1000, 1000, 0, -1, "OFFER_ITEMS_INVALID"},
        PreviewCase{"EligibleAboveTotal", percent(1000), 1000, 1001, 0, -1, "OFFER_ITEMS_INVALID"},
        PreviewCase{"FreeItemOnNonBogo", percent(1000), 1000, 1000, 10, -1, "OFFER_ITEMS_INVALID"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OfferTest, CatalogueOfferWorksOutTheEligibleAmountFromItsProduct) {
    const std::string coffee = merchant.addProduct("CAT-1", "Coffee", "", 850);
    const std::string tea = merchant.addProduct("CAT-2", "Tea", "", 425);
    OfferSpec spec = percent(1000);
    spec.mode = "catalog";
    spec.productId = coffee;
    const std::string code = addOffer(spec);
    const Json items =
        Json::array({{{"product_id", coffee}, {"quantity", 2}, {"unit_price_minor", 850}},
                     {{"product_id", tea}, {"quantity", 1}, {"unit_price_minor", 425}}});
    Json preview = ok("preview_revodivi_offer", request(code, 2125, 1700, 0, items));
    EXPECT_EQ(preview["discount_minor"], 170) << preview.dump();

    // An eligible amount that is not the product's lines, or a stale price, is refused.
    EXPECT_EQ(errorOf(ok("preview_revodivi_offer", request(code, 2125, 2125, 0, items))),
              "OFFER_ITEMS_INVALID");
    Json stale = items;
    stale[0]["unit_price_minor"] = 800;
    EXPECT_EQ(errorOf(ok("preview_revodivi_offer", request(code, 2025, 1600, 0, stale))),
              "OFFER_ITEMS_INVALID");

    OfferSpec twoForOne = bogo();
    twoForOne.mode = "catalog";
    twoForOne.productId = coffee;
    const std::string bogoCode = addOffer(twoForOne);
    preview = ok("preview_revodivi_offer", request(bogoCode, 2125, 1700, 850, items));
    EXPECT_EQ(preview["discount_minor"], 850) << preview.dump();
    const Json single =
        Json::array({{{"product_id", coffee}, {"quantity", 1}, {"unit_price_minor", 850}}});
    EXPECT_EQ(errorOf(ok("preview_revodivi_offer", request(bogoCode, 850, 850, 850, single))),
              "OFFER_ITEMS_INVALID");
}

TEST_F(OfferTest, ConfirmationIsRecordedOnceUnderItsKey) {
    const std::string code = addOffer(percent(1000));
    const std::string key = newKey();
    EXPECT_TRUE(ok("get_revodivi_offer_result", {{"p_idempotency_key", key}}).is_null());
    const Json first = ok("confirm_revodivi_offer", withKey(request(code, 5000, 5000), key));
    ASSERT_EQ(errorOf(first), "") << first.dump();
    EXPECT_NE(first["status"], "reversed");
    EXPECT_EQ(first["discount_minor"], 500);

    EXPECT_EQ(ok("confirm_revodivi_offer", withKey(request(code, 5000, 5000), key)).dump(),
              first.dump());
    EXPECT_EQ(ok("get_revodivi_offer_result", {{"p_idempotency_key", key}}).dump(), first.dump());
    EXPECT_EQ(errorOf(ok("confirm_revodivi_offer", withKey(request(code, 5000, 4000), key))),
              "OFFER_CHANGED");
    EXPECT_EQ(errorOf(ok("confirm_revodivi_offer", withKey(request(code, 5000, 5000), newKey()))),
              "OFFER_USED");
    EXPECT_EQ(errorOf(ok("inspect_revodivi_offer", {{"p_offer_code", code}})), "OFFER_USED");
    EXPECT_EQ(
        db.scalar("SELECT count(*) FROM revodivi.offer_confirmations c JOIN revodivi.offers o "
                  "ON o.id = c.offer_id WHERE o.code = $1",
                  {code}),
        "1");

    const Json cancelled = ok("cancel_revodivi_offer", {{"p_idempotency_key", key}});
    EXPECT_EQ(cancelled["status"], "recorded");
    EXPECT_EQ(cancelled["result"].dump(), first.dump());
}

TEST_F(OfferTest, CancelledKeyNeverConfirms) {
    const std::string code = addOffer(percent(1000));
    const std::string key = newKey();
    const Json cancelled = ok("cancel_revodivi_offer", {{"p_idempotency_key", key}});
    EXPECT_NE(cancelled["status"], "recorded");
    EXPECT_EQ(errorOf(ok("confirm_revodivi_offer", withKey(request(code, 5000, 5000), key))),
              "OFFER_CHANGED");
    EXPECT_TRUE(ok("get_revodivi_offer_result", {{"p_idempotency_key", key}}).is_null());
    // The offer itself stays usable under a new key.
    EXPECT_EQ(errorOf(ok("confirm_revodivi_offer", withKey(request(code, 5000, 5000), newKey()))),
              "");
}

TEST_F(OfferTest, OfferWithLimitRefusesAfterItIsReached) {
    OfferSpec spec = percent(1000);
    spec.singleUse = false;
    spec.limit = 2;
    const std::string code = addOffer(spec);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(
            errorOf(ok("confirm_revodivi_offer", withKey(request(code, 1000, 1000), newKey()))),
            "");
    }
    EXPECT_EQ(errorOf(ok("confirm_revodivi_offer", withKey(request(code, 1000, 1000), newKey()))),
              "OFFER_LIMIT_REACHED");
}

TEST_F(OfferTest, ChecksAreRateLimitedPerRegister) {
    db.query("UPDATE revodivi.merchants SET offer_checks_per_minute = 3 WHERE id = $1",
             {merchant.merchantId});
    const std::string code = addOffer(percent(1000));
    EXPECT_EQ(errorOf(ok("inspect_revodivi_offer", {{"p_offer_code", code}})), "");
    // A minute boundary can open one new window; seven checks still meet the limit.
    int limited = 0;
    for (int i = 0; i < 6; ++i) {
        limited +=
            errorOf(ok("inspect_revodivi_offer", {{"p_offer_code", code}})) == "OFFER_RATE_LIMITED";
    }
    EXPECT_GE(limited, 1);
    // Another register of the merchant has its own allowance.
    const Register other = merchant.pairRegister("Second");
    const HttpAnswer answer = call("inspect_revodivi_offer", other.args({{"p_offer_code", code}}));
    EXPECT_EQ(errorOf(answer.json()), "");
}

} // namespace
} // namespace revodivi::gateway::test
