// Feeds bytes to a streaming writer (Add and Finish into a text, as the quoted-printable encoder
// and the DKIM body canonicaliser work) in pieces of a given size, as a body arrives in pieces.
#pragma once

#include <cstddef>
#include <string>

template <typename Streamer>
std::string StreamInPieces(const std::string& bytes, std::size_t piece) {
    Streamer streamer;
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) streamer.Add(bytes.substr(at, piece), out);
    streamer.Finish(out);
    return out;
}
