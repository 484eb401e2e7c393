// SPDX-License-Identifier: MIT
// Kvelt in the browser: builds the page's runtime and the game's form, and
// hands the loop to the browser. main() returns at once; the runtime and
// the form live on, as statics, for as long as the page shows the game.
#include <string>

#include <emscripten/emscripten.h>

#include "game/form1.h"
#include "platform/web/runtime.h"

namespace {

// The page's shell shows the reason in place of the game.
EM_JS(void, TellPageGameCannotStart, (const char* reason), {
    if (Module['onCannotStart']) Module['onCannotStart'](UTF8ToString(reason));
});

}  // namespace

int main() {
    std::string error;
    static const auto runtime = kvelt::web::Runtime::Create(error);
    if (!runtime) {
        TellPageGameCannotStart(error.c_str());
        return 1;
    }
    static kvelt::Form1 form(*runtime);
    runtime->Start(form);
    return 0;
}
