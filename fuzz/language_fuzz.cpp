// Language files: any bytes load into the catalog (there is no writer).
#include "fuzz_support.h"
#include "i18n/message_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MessageCatalog catalog;
    const LanguageLoadResult result = LoadLanguageText(catalog, fuzz::input(data, size));
    fuzz::require(result.textsFilled <= MessageCatalog::kTextCount, "language text count");
    return 0;
}
