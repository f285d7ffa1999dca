#include "terminal/ui/controller/demo_data.h"

namespace revodivi::ui {

const std::vector<domain::Product>& sampleProducts() {
    static const std::vector<domain::Product> products{
        {.id = "coffee",
         .barcode = "012345678905",
         .name = "Iced coffee",
         .nameAr = "قهوة مثلجة",
         .priceMinor = 450,
         .currency = "USD"},
        {.id = "croissant",
         .barcode = "7290000000019",
         .name = "Butter croissant",
         .nameAr = "كرواسون بالزبدة",
         .priceMinor = 325,
         .currency = "USD"},
        {.id = "water",
         .barcode = "9780201379624",
         .name = "Mineral water",
         .nameAr = "مياه معدنية",
         .priceMinor = 150,
         .currency = "USD"},
    };
    return products;
}

const domain::LoyaltyRule& sampleRule() {
    static const domain::LoyaltyRule rule{.currency = "USD",
                                          .currencyMinorDigits = 2,
                                          .enabled = true,
                                          .pointsPerCurrencyUnit = 2,
                                          .minSpendMinor = 0,
                                          .maxPointsPerTransaction = 1000,
                                          .version = 7};
    return rule;
}

const domain::LoyaltyRule& emptyRule() {
    static const domain::LoyaltyRule rule{};
    return rule;
}

} // namespace revodivi::ui
