#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/registry.h"
#include "vm/builtins.h"
#include "vm/call.h"

namespace {

// The registration is generated from the list of names, so a handler that
// is misnamed, or hidden in its file, silently becomes "not available
// yet". The built-ins of the subsystems not written yet are listed here;
// any other code without a handler, or a listed code that gained one
// without this list being updated, fails.
const std::vector<std::string> kNotBuiltYet = {
};

TEST(Registry, EveryBuiltinHasAHandlerExceptThoseNotBuiltYet)
{
    register_builtins();
    std::vector<std::string> missing;
    for (int code = 0; code < kBuiltinCount; ++code)
        if (!builtin_handler(code)) missing.emplace_back(fname[code]);
    EXPECT_EQ(missing, kNotBuiltYet);
    for (int code = kBuiltinCount; code < 256; ++code) EXPECT_EQ(builtin_handler(code), nullptr) << code;
}

}  // namespace
