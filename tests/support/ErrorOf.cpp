/*
 * Runs an action and turns a thrown _com_error into its HRESULT; exceptions of other types pass
 * through.
 */
#include "ErrorOf.h"

#include "ComError.h"

HRESULT ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const _com_error& error) {
        return error.Error();
    }
    return S_OK;
}
