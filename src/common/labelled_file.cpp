/*
 * Ties each opening to the error trap's label line, setting the slot before the file is read or
 * replaced, but from within the write callback when appending.
 */
#include "common/labelled_file.h"

#include "platform/text_files.h"

namespace korvex {

std::unique_ptr<InFile> LabelledFile::openRead(std::string_view path) const {
    name();
    return context_.files.openRead(path);
}

void LabelledFile::replace(std::string_view path, const std::function<void(OutFile&)>& write,
                           std::string_view temporaryPath, std::int64_t basis) const {
    name();
    replaceFile(context_.files, path, write, temporaryPath, basis);
}

void LabelledFile::append(std::string_view path, const std::function<void(OutFile&)>& write) const {
    appendTo(context_.files, path, [&](OutFile& file) {
        // A failure inside write is therefore logged with this file's name.
        name();
        write(file);
    });
}

}  // namespace korvex
