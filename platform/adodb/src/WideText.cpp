#include "WideText.h"

#include "CodePage.h"
#include "ComError.h"

std::u16string ToWide(std::string_view text)
{
    std::optional<std::u16string> wide = MultiByteToWide(text);
    if (!wide)
        throw _com_error(E_INVALIDARG, "a text that is not well-formed UTF-8, the system code "
                                       "page, cannot become wide text");
    return std::move(*wide);
}
