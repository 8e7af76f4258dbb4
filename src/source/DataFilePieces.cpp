/*
 * Cuts a file into pieces that end at a line break by reading about pieceBytes at a time and
 * carrying the unfinished tail of each read into the next call.
 */
#include "source/DataFilePieces.h"

#include <algorithm>

DataFilePieces::DataFilePieces(const std::string& path, std::size_t pieceBytes)
    : reader_(path), pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

bool DataFilePieces::Next(std::string& piece) {
    piece.clear();
    if (done_ || reader_.Status() != DataFolder::ReadStatus::Ok) return false;
    piece.swap(carry_);
    std::size_t searched = 0;  // bytes of `piece` known to hold no LF
    for (;;) {
        // The read asks for the rest of a piece, or for a whole piece more once a long line has
        // filled one. With pieceBytes 100 and a 30-byte carry it asks for 70; with 150 bytes and
        // no LF yet, it asks for another 100.
        const std::size_t want = piece.size() < pieceBytes_ ? pieceBytes_ - piece.size() : pieceBytes_;
        reader_.Append(piece, want);
        if (reader_.Status() != DataFolder::ReadStatus::Ok) {
            piece.clear();
            return false;
        }
        if (reader_.AtEnd()) {
            done_ = true;
            return !piece.empty();
        }
        const std::size_t lf = piece.find_last_of('\n');
        if (lf != std::string::npos && lf >= searched) {
            carry_.assign(piece, lf + 1);
            piece.resize(lf + 1);
            return true;
        }
        // No line ends in it yet: a longer line, read on.
        searched = piece.size();
    }
}
