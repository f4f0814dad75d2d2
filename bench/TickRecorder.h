// Stalls of the event loop, as gaps between the ticks of a 10 ms timer: shared by the
// window's benchmarks and the bare echo loop they are held against.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(p * values.size()));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Gaps between the ticks of a 10 ms timer on the thread that runs it, while recording.
class TickRecorder
{
public:
    TickRecorder()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 waited = runQueueWaitNs();
            if (m_last >= 0) {
                m_gapsMs.push_back((now - m_last) / 1e6);
                m_ownGapsMs.push_back((now - m_last - (waited - m_lastWaited)) / 1e6);
            }
            m_last = now;
            m_lastWaited = waited;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = -1;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    void clear()
    {
        m_gapsMs.clear();
        m_ownGapsMs.clear();
    }
    const std::vector<double> &gaps() const { return m_gapsMs; }
    // The same gaps less the time the thread sat ready while other processes had the CPUs:
    // the stalls that are the window's own.
    const std::vector<double> &ownGaps() const { return m_ownGapsMs; }

private:
    // Nanoseconds this thread has spent ready to run but waiting for a CPU (Linux schedstat).
    static qint64 runQueueWaitNs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        return stat.readAll().split(' ').value(1).toLongLong();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_lastWaited = 0;
    std::vector<double> m_gapsMs;
    std::vector<double> m_ownGapsMs;
};
