#pragma once
// The one labelled opening. The line after each logged failure names the
// files the run opened last, one in each of its two slots (FileLabel); every
// file that the line names is opened through a LabelledFile, which sets its
// slot as the file is opened, and nothing else sets them. A label is not put
// back when its file is closed: the line names the files opened last, open
// or closed, until another file is opened under that slot.
//
// Most files are named before they are opened, so that a failure to open one
// names it; a few only once they are open, so that a failure to open them
// still names the files before.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/run_context.h"

namespace korvex {

class LabelledFile {
public:
    // name: what the label line shows for the file (its name, or the path
    // the run opens it by). It is not copied: the object lives no longer
    // than the opening it names.
    LabelledFile(RunContext& context, FileLabel slot, std::string_view name)
        : context_(context), slot_(slot), name_(name) {}

    // Named, then opened.
    std::unique_ptr<InFile> openRead(std::string_view path) const;
    // Named, then rewritten whole (replaceFile).
    void replace(std::string_view path, const std::function<void(OutFile&)>& write,
                 std::string_view temporaryPath = {}, std::int64_t basis = -1) const;
    // Named, then opened by open among what else it does (a search, a line
    // of KORVEX.LOG); open's result.
    template <class Open>
    decltype(auto) opening(Open&& open) const {
        name();
        return std::forward<Open>(open)();
    }
    // Named alone, the other slot emptied, then opened by open: for a step
    // that opens many files, which this one stands for.
    template <class Open>
    decltype(auto) openingAlone(Open&& open) const {
        other().clear();
        return opening(std::forward<Open>(open));
    }

    // Named once open has opened it (and done what else it does); open's
    // result.
    template <class Open>
    decltype(auto) namedAfter(Open&& open) const {
        if constexpr (std::is_void_v<std::invoke_result_t<Open>>) {
            std::forward<Open>(open)();
            name();
        } else {
            auto result = std::forward<Open>(open)();
            name();
            return result;
        }
    }
    // Opened to append what write writes (appendTo), named once open.
    void append(std::string_view path, const std::function<void(OutFile&)>& write) const;

    // Named again where the run takes what it kept of the file from an
    // earlier opening (a search answered from memory) instead of opening it
    // once more: the line names it as that opening would.
    void keptOpen() const { name(); }

private:
    void name() const { context_.trap.label(slot_) = name_; }
    std::string& other() const {
        return context_.trap.label(slot_ == FileLabel::first ? FileLabel::second : FileLabel::first);
    }

    RunContext& context_;
    FileLabel slot_;
    std::string_view name_;
};

}  // namespace korvex
