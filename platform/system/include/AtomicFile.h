#pragma once

// One read-modify-write of a file that another program may be updating at the same moment.
// Symbolic links are followed to the file they name, which is created empty when missing and
// held under an exclusive advisory lock until the update ends, so that two updates never
// interleave. The new contents replace the file in one step: a temporary beside it is written,
// flushed and renamed over it, keeping its permission bits; temporaries that a writer left
// behind when it died are removed by the next update. A file that the update created and did
// not replace is removed again when it ends, so that a failed update leaves no file behind.

#include <cstddef>
#include <optional>
#include <string>

class AtomicFileUpdate
{
public:
    explicit AtomicFileUpdate(const std::string& path);
    AtomicFileUpdate(const AtomicFileUpdate&) = delete;
    AtomicFileUpdate& operator=(const AtomicFileUpdate&) = delete;
    ~AtomicFileUpdate();

    // The file's contents; nothing when it must not be replaced: it is no regular file, it is
    // read-only (by its permission bits too, which root would pass), it cannot be read, or it is
    // longer than limit, which a rewrite would cut short.
    std::optional<std::string> Read(std::size_t limit) const;

    // On any failure the file is left as it was and false is returned.
    bool Replace(const std::string& contents);

    // Whether the file was missing, and so made by this update.
    bool Created() const;

private:
    std::string m_path; // the file itself, its links followed
    int m_fd = -1;      // open and locked while the update lasts
    bool m_created = false;
    bool m_replaced = false;
};
