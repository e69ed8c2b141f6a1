#include "services/text/NameOrder.h"

#include "services/text/TextFolding.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace qv::services {
std::string foldText(std::string_view text)
{
    return toUtf8(foldForSearch(text));
}

struct NameCollator::Impl
{
    std::unique_ptr<icu::Collator> collator;
};

namespace {

std::unique_ptr<icu::Collator> primaryCollator(const icu::Locale& requested)
{
    // A process without a configured locale ("C" or "POSIX") gets en_US_POSIX, whose collation
    // orders by code point and so tells capitals from small letters even at primary strength.
    // Names are then ordered by the common root collation instead.
    const icu::Locale& locale =
        std::string_view(requested.getVariant()) == "POSIX" ? icu::Locale::getRoot() : requested;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    // Primary strength: base letters only, so case and accents make no difference.
    collator->setStrength(icu::Collator::PRIMARY);
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    if (U_FAILURE(status))
        return nullptr;
    return collator;
}

} // namespace

NameCollator::NameCollator()
    : m_impl(std::make_unique<Impl>(Impl{primaryCollator(icu::Locale::getDefault())}))
{}

NameCollator::NameCollator(const std::string& locale)
    : m_impl(std::make_unique<Impl>(Impl{primaryCollator(icu::Locale(locale.c_str()))}))
{}

NameCollator::~NameCollator() = default;

int NameCollator::compare(std::string_view left, std::string_view right) const
{
    if (m_impl->collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = m_impl->collator->compareUTF8(
            icu::StringPiece(left.data(), static_cast<std::int32_t>(left.size())),
            icu::StringPiece(right.data(), static_cast<std::int32_t>(right.size())),
            status);
        if (U_SUCCESS(status))
            return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }
    // Without a collator, folded text in code-unit order still ignores case and accents.
    return compareUtf16(foldText(left), foldText(right));
}

} // namespace qv::services
