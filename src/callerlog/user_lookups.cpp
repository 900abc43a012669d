#include "callerlog/user_lookups.h"

#include "common/bytes.h"

namespace korvex {

namespace {
constexpr std::size_t userRecordSize = 256;
constexpr std::size_t fromWidth = 23;
constexpr std::size_t fromOffset = 47;
constexpr const char* noUsersFile = "No USERS.DAT file found!";

std::string usersFile(const RunContext& context) { return context.config.bbsDir + "MWORK\\USERS.DAT"; }
}  // namespace

std::string fromLookup(RunContext& context, const std::string& callerName) {
    std::string from(fromWidth, ' ');
    if (!context.files.exists(usersFile(context))) {
        context.console.line(std::string(noUsersFile) + bell, colour::red);
        return from;
    }
    context.trap.step(15, [&] {
        auto file = context.files.openRead(usersFile(context));
        context.trap.currentFile2 = "USERS.DAT";
        std::string name = trimRight(callerName);
        auto records = static_cast<std::size_t>(file->size()) / userRecordSize;
        for (std::size_t r = records; r-- > 0;) {
            std::string record = file->readAt(static_cast<std::int64_t>(r * userRecordSize), userRecordSize);
            if (!contains(record, name)) continue;
            auto end = record.find('\0', fromOffset + 1);
            if (end == std::string::npos) fail(situation::illegalFunctionCall, "from text without end");
            from = fixedWidth(record.substr(fromOffset, end - fromOffset), fromWidth);
            return;
        }
    });
    return from;
}
void recordNewCaller(RunContext&) {}
std::string nameLookup(RunContext&, const std::string& logonName) { return logonName; }

}  // namespace korvex
