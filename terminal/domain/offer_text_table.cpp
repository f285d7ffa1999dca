// The offer panel's texts in English and Arabic. Data only: rows follow the
// order of OfferText, which the static_assert below holds to.
#include "terminal/domain/offer_text.h"

#include <array>

namespace revodivi::domain {

namespace {

using enum OfferText;

/// Marks a row whose text tells of a failure or a refusal.
constexpr bool kFailure = true;

constexpr std::array kOfferTexts{
    OfferTextEntry{saleOffer, "saleOffer", "Offer", "العرض"},
    OfferTextEntry{removeOffer, "removeOffer", "Remove offer", "إزالة العرض"},
    OfferTextEntry{code, "code", "Offer code", "رمز العرض"},
    OfferTextEntry{busy, "busy", "Checking…", "جارٍ التحقق…"},
    OfferTextEntry{customer, "customer", "Customer", "العميل"},
    OfferTextEntry{percentage, "percentage", "Percentage off", "خصم بنسبة مئوية"},
    OfferTextEntry{fixed, "fixed", "Fixed amount off", "خصم بمبلغ ثابت"},
    OfferTextEntry{bogo, "bogo", "Buy one, get one free", "اشترِ واحداً واحصل على الثاني مجاناً"},
    OfferTextEntry{minimumLabel, "minimumLabel", "Minimum eligible spend",
                   "الحد الأدنى للمشتريات المؤهلة"},
    OfferTextEntry{details, "details", "Details", "التفاصيل"},
    OfferTextEntry{maximumLabel, "maximumLabel", "Maximum saving", "الحد الأقصى للخصم"},
    OfferTextEntry{unresolvedCustomer, "unresolvedCustomer",
                   "Remove this offer and look up the selected customer online before continuing.",
                   "أزل هذا العرض وابحث عن العميل المحدد عبر الإنترنت قبل المتابعة.", kFailure},
    OfferTextEntry{customerMismatch, "customerMismatch",
                   "This offer belongs to a different customer. Close this offer and check the "
                   "selected customer before continuing.",
                   "هذا العرض يخص عميلاً آخر. أغلق العرض وتحقق من العميل المحدد قبل المتابعة.",
                   kFailure},
    OfferTextEntry{catalogItemsRequired, "catalogItemsRequired",
                   "This product-linked offer requires catalog items. Replace manually entered "
                   "amounts with the matching catalog items.",
                   "هذا العرض مرتبط بأصناف محددة ويتطلب أصنافاً من الكتالوج. استبدل المبالغ "
                   "المدخلة يدوياً بالأصناف المطابقة من الكتالوج.",
                   kFailure},
    OfferTextEntry{addPurchase, "addPurchase", "Add the purchase amount above to see the saving.",
                   "أضف مبلغ الشراء في الأعلى لمعرفة قيمة الخصم."},
    OfferTextEntry{partialPurchase, "partialPurchase", "Only part of this purchase qualifies",
                   "جزء فقط من هذه المشتريات مؤهل للعرض"},
    OfferTextEntry{eligible, "eligible", "Amount eligible for the offer", "المبلغ المؤهل للعرض"},
    OfferTextEntry{freeShort, "freeShort", "Free item price", "سعر الصنف المجاني"},
    OfferTextEntry{recovery, "recovery", "Offer recovery", "تأكيدات عروض لم تُحسم"},
    OfferTextEntry{resume, "resume", "Resume this confirmation", "استئناف هذا التأكيد"},
    OfferTextEntry{checkAgain, "checkAgain", "Try again", "حاول مرة أخرى"},
    OfferTextEntry{offline, "offline", "Connect to the internet to verify or confirm offers.",
                   "اتصل بالإنترنت للتحقق من العروض أو تأكيدها.", kFailure},
    OfferTextEntry{total, "total", "Purchase total", "إجمالي المشتريات"},
    OfferTextEntry{discount, "discount", "Offer saving", "خصم العرض"},
    OfferTextEntry{net, "net", "Amount to collect", "المبلغ المطلوب تحصيله"},
    OfferTextEntry{confirmHelp, "confirmHelp",
                   "Confirm after checking eligible items and payment. No points earned.",
                   "أكّد بعد التحقق من الأصناف المؤهلة ومن الدفع. لا تُكتسب نقاط."},
    OfferTextEntry{paidConfirm, "paidConfirm", "Paid — confirm offer", "تم الدفع — تأكيد العرض"},
    OfferTextEntry{retry, "retry", "Check and retry original confirmation",
                   "تحقّق وأعد محاولة التأكيد الأصلي"},
    OfferTextEntry{saving, "saving", "Confirming…", "جارٍ التأكيد…"},
    OfferTextEntry{cancel, "cancel", "Cancel if not recorded", "إلغاء إن لم يُسجَّل"},
    OfferTextEntry{unresolved, "unresolved",
                   "Confirmation is uncertain. Do not apply the saving until the server confirms "
                   "it. Keep the original sale details and retry here.",
                   "نتيجة التأكيد غير معروفة. لا تمنح الخصم حتى يؤكده الخادم. احتفظ بتفاصيل "
                   "عملية البيع الأصلية وأعد المحاولة من هنا.",
                   kFailure},
    OfferTextEntry{storage, "storage",
                   "Could not save this confirmation securely. No new request was sent.",
                   "تعذّر حفظ هذا التأكيد بأمان. لم يُرسَل أي طلب جديد.", kFailure},
    OfferTextEntry{title, "title", "Redeem an offer", "استخدام عرض"},
    OfferTextEntry{locked, "locked",
                   "Remove the current offer before choosing another offer or customer.",
                   "أزل العرض الحالي قبل اختيار عرض أو عميل آخر.", kFailure},
    OfferTextEntry{success, "success", "Offer confirmed. No points were earned or spent.",
                   "تم تأكيد العرض. لم تُكتسب أي نقاط ولم تُستخدم."},
    OfferTextEntry{reversed, "reversed",
                   "This offer confirmation was reversed. Do not apply the saving again.",
                   "عُكس تأكيد هذا العرض. لا تمنح الخصم مرة أخرى.", kFailure},
    OfferTextEntry{close, "close", "Close", "إغلاق"},
    OfferTextEntry{branchUnavailable, "branchUnavailable",
                   "This offer is not available at this branch.",
                   "هذا العرض غير متاح في هذا الفرع.", kFailure},
    OfferTextEntry{
        rateLimited, "rateLimited", "Too many offer checks. Wait one minute and try again.",
        "عدد كبير جداً من عمليات التحقق من العروض. انتظر دقيقة واحدة ثم حاول مرة أخرى.", kFailure},
    OfferTextEntry{used, "used", "This offer was already used by this customer or device.",
                   "سبق استخدام هذا العرض من قِبل هذا العميل أو هذه الطرفية.", kFailure},
    OfferTextEntry{expired, "expired", "This offer or its code has expired.",
                   "انتهت صلاحية هذا العرض أو رمزه.", kFailure},
    OfferTextEntry{changed, "changed", "The offer changed. Ask the customer to reopen it.",
                   "تغيّر العرض. اطلب من العميل فتحه من جديد.", kFailure},
    OfferTextEntry{identity, "identity", "The customer must verify their phone first.",
                   "يجب على العميل توثيق رقم هاتفه أولاً.", kFailure},
    OfferTextEntry{minimum, "minimum", "The eligible purchase does not meet the offer minimum.",
                   "المشتريات المؤهلة أقل من الحد الأدنى للعرض.", kFailure},
    OfferTextEntry{started, "started", "This offer has not started.", "لم يبدأ هذا العرض بعد.",
                   kFailure},
    OfferTextEntry{limit, "limit", "The offer reached its redemption limit.",
                   "بلغ العرض الحد الأقصى لمرات استخدامه.", kFailure},
    OfferTextEntry{mismatch, "mismatch", "Check qualifying items and prices.",
                   "تحقّق من الأصناف المؤهلة وأسعارها.", kFailure},
    OfferTextEntry{unavailable, "unavailable", "This offer is not available for this store.",
                   "هذا العرض غير متاح لهذا المتجر.", kFailure},
    OfferTextEntry{error, "error",
                   "Could not verify the offer. Check the code, amounts and connection.",
                   "تعذّر التحقق من العرض. تحقّق من الرمز والمبالغ والاتصال.", kFailure},
};

constexpr bool rowsFollowKeyOrder() {
    for (std::size_t index = 0; index < kOfferTexts.size(); ++index) {
        if (static_cast<std::size_t>(kOfferTexts[index].id) != index) {
            return false;
        }
    }
    return static_cast<std::size_t>(OfferText::error) + 1 == kOfferTexts.size();
}

static_assert(rowsFollowKeyOrder(), "offer text rows must follow the order of OfferText");

} // namespace

std::span<const OfferTextEntry> offerTextTable() noexcept {
    return kOfferTexts;
}

} // namespace revodivi::domain
