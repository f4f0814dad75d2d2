// How much received text the traffic log takes in one turn of the event loop: as many
// characters as fit in a time budget at what recent pieces cost. A log on screen and a
// hidden one cost very differently (layout and painting), so each keeps its own measure.
#pragma once

#include <QtGlobal>

#include <algorithm>

class PieceSizer
{
public:
    // Half a display frame: the rest of the turn is the receivers' and the painting's.
    static constexpr qint64 kBudgetNs = 8'000'000;
    // A piece holds at least one receive of the largest kind (a datagram or a TCP read,
    // with the address in front), and never more than a hidden log takes in a millisecond
    // or so.
    static constexpr qsizetype kMinChars = 8 * 1024 + 64;
    static constexpr qsizetype kMaxChars = 256 * 1024;

    explicit PieceSizer(double nsPerChar) : m_nsPerChar(nsPerChar) {}

    qsizetype chars() const
    {
        return std::clamp<qsizetype>(static_cast<qsizetype>(double(kBudgetNs) / m_nsPerChar), kMinChars, kMaxChars);
    }
    // A piece of this many characters took this long. Small pieces say more about the
    // fixed cost of a piece than about its characters, and are not counted.
    void took(qsizetype pieceChars, qint64 ns)
    {
        if (pieceChars < kMinSampleChars)
            return;
        // Half the newest cost, half the past: one slow piece (a budget drop) shrinks the
        // next pieces for a few turns only.
        m_nsPerChar = std::max(kMinNsPerChar, 0.5 * m_nsPerChar + 0.5 * double(ns) / double(pieceChars));
    }
    double nsPerChar() const { return m_nsPerChar; }

private:
    static constexpr qsizetype kMinSampleChars = 4096;
    static constexpr double kMinNsPerChar = 1.0;
    double m_nsPerChar;
};
