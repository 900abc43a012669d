/*
 * Wraps a file system so that a Failure leaving one of its path operations also tells how the path
 * resolved. Each override runs the forwarded call inside explained or explainedMove, which catch
 * the Failure, fill in its explanation through explainPath and throw it on. Results and successful
 * calls pass through unchanged.
 */
#include "platform/explained_failures.h"

#include "platform/failure.h"
#include "platform/forwarding_file_system.h"

namespace korvex {
namespace {

// A base class rather than a member: bases are initialized in the order they are listed and before
// members, so owned is already set when ForwardingFileSystem receives *owned.
struct OwnedFileSystem {
    std::unique_ptr<FileSystem> owned;
};

// The calls that take a path to a file or folder; the others are forwarded
// as they are.
class ExplainedFailures final : private OwnedFileSystem, public ForwardingFileSystem {
public:
    explicit ExplainedFailures(std::unique_ptr<FileSystem> files)
        : OwnedFileSystem{std::move(files)}, ForwardingFileSystem(*owned) {}

    std::unique_ptr<InFile> openRead(std::string_view path) override {
        return explained(path, [&] { return host_.openRead(path); });
    }
    std::unique_ptr<OutFile> openWrite(std::string_view path) override {
        return explained(path, [&] { return host_.openWrite(path); });
    }
    std::unique_ptr<OutFile> openAppend(std::string_view path) override {
        return explained(path, [&] { return host_.openAppend(path); });
    }
    std::int64_t length(std::string_view path) override {
        return explained(path, [&] { return host_.length(path); });
    }
    void rename(std::string_view from, std::string_view to) override {
        explainedMove(from, to, [&] { host_.rename(from, to); });
    }
    void renameOver(std::string_view from, std::string_view to) override {
        explainedMove(from, to, [&] { host_.renameOver(from, to); });
    }
    void remove(std::string_view path) override {
        explained(path, [&] { host_.remove(path); });
    }
    void truncate(std::string_view path, std::int64_t length) override {
        explained(path, [&] { host_.truncate(path, length); });
    }
    void makeDirectory(std::string_view path) override {
        explained(path, [&] { host_.makeDirectory(path); });
    }
    void removeDirectory(std::string_view path) override {
        explained(path, [&] { host_.removeDirectory(path); });
    }
    void changeDirectory(std::string_view path) override {
        explained(path, [&] { host_.changeDirectory(path); });
    }

private:
    // The return type follows the body, so one template serves calls with a result and calls
    // without.
    template <class Body>
    auto explained(std::string_view path, Body body) -> decltype(body()) {
        try {
            return body();
        } catch (Failure& failure) {
            // An explanation that is already there is kept. The catch is by reference and "throw;"
            // passes on the same object, so the text added here reaches the caller.
            if (failure.explanation.empty()) failure.explanation = host_.explainPath(path);
            throw;
        }
    }

    // A rename is explained on its source while that is missing, otherwise
    // on its target.
    template <class Body>
    void explainedMove(std::string_view from, std::string_view to, Body body) {
        try {
            body();
        } catch (Failure& failure) {
            if (failure.explanation.empty()) {
                // If "A" is missing, the text is about "A"; if "A" is there, the cause is looked
                // for in the target, for example a folder that does not exist.
                failure.explanation = host_.explainPath(host_.exists(from) ? to : from);
            }
            throw;
        }
    }
};

}  // namespace

// Takes over the given file system, which lives as long as the wrapper.
std::unique_ptr<FileSystem> withExplainedFailures(std::unique_ptr<FileSystem> files) {
    return std::make_unique<ExplainedFailures>(std::move(files));
}

}  // namespace korvex
