/*
 * Turns a failed save result into a TScError carrying its Error text.
 */
#include "core/uScResult.h"

#include "core/uScError.h"

void RaiseIfFailed(const TScWriteResult& result)
{
    if (!result.Ok())
        throw TScError(result.Error);
}
