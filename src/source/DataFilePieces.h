#pragma once

#include <cstddef>
#include <string>

#include "platform/DataFolder.h"

// A data file's text in pieces of whole lines (a line ends in LF, see
// DataFileLines.h), each about `pieceBytes` long, so that a large file is
// decoded and folded without holding all of it. A line longer than a piece
// makes its piece longer; the last piece may end without a line end. The
// pieces put together are the file's content, byte for byte.
class DataFilePieces {
public:
    DataFilePieces(const std::string& path, std::size_t pieceBytes);

    // The next piece into `piece` (what it held is dropped); false at the
    // end of the file or when a read failed (Reader().Status()).
    bool Next(std::string& piece);
    // Whether Next has given the file's last piece.
    bool Done() const { return done_; }
    // The file, with its stamp once the end is reached.
    const DataFolder::BlockReader& Reader() const { return reader_; }

private:
    DataFolder::BlockReader reader_;
    std::size_t pieceBytes_;
    // The start of a line that the piece before did not end.
    std::string carry_;
    bool done_ = false;
};
