// USERS.DAT from fuzzed bytes; the first line of the input is the caller
// name that the from look-up and the name look-up search for.
#include "callerlog/user_lookups.h"
#include "fuzz_support.h"

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string name;
    std::string users;
    if (!fuzz::splitAtFirstLine(data, size, name, users)) return 0;
    auto work = fuzz::emptyWorkFolder();
    fuzz::writeFile(work / "MWORK" / "USERS.DAT", users);
    fuzz::StageBoard board(work);
    RunContext& context = board.context();
    context.config.bbsDir = context.state.workDir;
    board.stage(15, [&] {
        if (fromLookup(context, name).size() != 23) __builtin_trap();
    });
    board.stage(19, [&] { nameLookup(context, name); });
    return 0;
}
