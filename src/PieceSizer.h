// How much received text the traffic log takes in one turn of the event loop, sized by what
// pieces cost. A piece costs a fixed part and a part for each character: on screen the fixed
// part is laying out the newest line, which the view shows at once (milliseconds for an
// 8 KiB line), hidden it is small. Both are measured from the pieces themselves: the
// per-character part from two pieces of clearly different size, the fixed part from what is
// left. A log on screen and a hidden one keep a PieceSizer each.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

class PieceSizer
{
public:
    // A display frame.
    static constexpr double kTargetNs = 16e6;
    // A piece holds at least one receive of the largest kind (a datagram or a TCP read,
    // with the address in front), and never more than a hidden log takes in a few
    // milliseconds.
    static constexpr qsizetype kMinChars = 8 * 1024 + 64;
    static constexpr qsizetype kMaxChars = 256 * 1024;

    explicit PieceSizer(double nsPerChar) : m_nsPerChar(nsPerChar) {}

    // As many characters as fit in the target beside the fixed part. Where the fixed part
    // alone takes the target, pieces with as much again for their characters: smaller ones
    // would hardly shorten a turn, and would take in less and less per turn.
    qsizetype chars() const
    {
        const double room = kTargetNs - m_fixedNs;
        const double chars = room > m_nsPerChar * kMinChars ? room / m_nsPerChar : m_fixedNs / m_nsPerChar;
        return static_cast<qsizetype>(std::clamp(chars, double(kMinChars), double(kMaxChars)));
    }

    // A piece of this many characters took this long.
    void took(qsizetype pieceChars, qint64 ns)
    {
        if (pieceChars <= 0)
            return;
        const double t = double(ns);
        if (m_lastChars > 0 && std::abs(pieceChars - m_lastChars) * 4 >= std::max(pieceChars, m_lastChars)) {
            const double slope = (t - m_lastNs) / double(pieceChars - m_lastChars);
            if (slope > 0)
                m_nsPerChar = std::max(kMinNsPerChar, 0.5 * m_nsPerChar + 0.5 * slope);
        }
        m_fixedNs = std::max(0.0, 0.5 * m_fixedNs + 0.5 * (t - m_nsPerChar * double(pieceChars)));
        m_lastChars = pieceChars;
        m_lastNs = t;
    }

private:
    static constexpr double kMinNsPerChar = 1.0;
    double m_nsPerChar;
    double m_fixedNs = 0;
    qsizetype m_lastChars = 0;
    double m_lastNs = 0;
};
