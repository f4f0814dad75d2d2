// How much received text the traffic log takes in one turn of the event loop, sized by what
// the pieces cost: a piece that took longer than the target makes the next ones smaller, a
// full piece well under it makes them larger. A piece on screen costs a fixed part (laying
// out the newest line, which the view shows at once) and a part for every character, the
// fixed part large for long lines; a hidden one costs its document alone. So each kind of
// log keeps a size of its own, found by measure rather than by a model of either part.
#pragma once

#include <QtGlobal>

#include <algorithm>

class PieceSizer
{
public:
    // Most of a display frame; the rest of the turn is the receivers' and the painting's.
    static constexpr qint64 kTargetNs = 12'000'000;
    // A piece holds at least one receive of the largest kind (a datagram or a TCP read,
    // with the address in front), and never more than a hidden log takes in a few
    // milliseconds.
    static constexpr qsizetype kMinChars = 8 * 1024 + 64;
    static constexpr qsizetype kMaxChars = 256 * 1024;

    explicit PieceSizer(qsizetype chars) : m_chars(std::clamp(chars, kMinChars, kMaxChars)) {}

    qsizetype chars() const { return m_chars; }
    // A piece took this long; full: it was cut at chars(), more text was waiting.
    void took(qint64 ns, bool full)
    {
        if (ns > kTargetNs)
            m_chars = std::max(kMinChars, m_chars - m_chars / 4);
        else if (full && ns < kTargetNs * 3 / 4)
            m_chars = std::min(kMaxChars, m_chars + m_chars / 4);
    }

private:
    qsizetype m_chars;
};
