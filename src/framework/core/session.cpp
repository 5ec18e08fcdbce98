/*
 * Holds the single Session as a function-local static, created on the first call.
 */
#include "session.h"

namespace tamsa {

Session &session()
{
    static Session s;
    return s;
}

} // namespace tamsa
