// The received-data view, the traffic log and the read-back fields as the receive handlers
// fill them. A view on screen takes new text once per display frame, in one update, since
// laying it out and painting it is what costs; the received-data view and the fields, whose
// every change is laid out, go in with it. With no view on screen waiting they go in as soon
// as a burst of input is over. A hidden log takes new lines with them, or as soon as a
// piece's worth has come, a bounded piece per turn of the event loop; a hidden received-data
// view waits while input keeps coming. Either way an idle window holds everything received,
// line for line as if every receive had gone in at once: each receive is one line, plus one
// for each line break inside it. The text on its way is bounded: receivers take more from
// the system only while there is room (mayTakeMore), and are called back when room comes;
// the log's share of it is about one piece, sized by what pieces cost (PieceSizer), so
// that no turn of the event loop spends more than about half a frame on it. Before the
// user's own edit reaches a view or a read-back field, what is on its way to it goes in. A view keeps its newest line in sight unless the user has scrolled up; nothing
// the program adds is undoable. The log keeps to its memory budget (LogBudget).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

#include "LogBudget.h"
#include "PieceSizer.h"

class QLineEdit;
class QPlainTextEdit;

class ReceivedViews : public QObject
{
    Q_OBJECT
public:
    // About 60 frames a second.
    static constexpr int kFrameMs = 16;
    // What the log takes in one turn of the event loop at most: this many lines, and as many
    // characters as its PieceSizer allows (at most PieceSizer::kMaxChars). The sizer, which
    // measures what pieces of the lines now coming cost, is what bounds a turn; the count of
    // lines only keeps a piece of very short lines from costing more than it knows. Fewer
    // lines a piece would cap the log at so many lines a turn: at 256, 50,000 short datagrams
    // a second on screen were more than the log took in.
    static constexpr qsizetype kLogPieceLines = 4096;
    // The bound on text on its way to the views, in characters. Receivers stop taking more
    // from the system kTakeReserveChars below it: room for the receive that follows a yes,
    // and for what a TCP client has read ahead when the user closes it (all of which is shown).
    // They stop long before that while the log has a piece's worth waiting.
    static constexpr qsizetype kPendingLimitChars = 4 * 1024 * 1024;
    static constexpr qsizetype kTakeReserveChars = 512 * 1024;

    ReceivedViews(QPlainTextEdit *received, QPlainTextEdit *log, QObject *parent);

    // The received-data view is emptied and then holds this one text.
    void replaceReceived(const QString &text);
    // One more line at the end of the traffic log.
    void appendToLog(const QString &line);
    // What the decoder found for a read-back field; the newest value wins.
    void setField(QLineEdit *field, const QString &text);
    // A receive handler, or a batch of them, is done; moreWaiting tells whether more input
    // is already waiting to be handled.
    void receiveDone(bool moreWaiting);

    // Empties a view, and drops what was still on its way to it. Silently: emptying is no
    // change of the text.
    void clear(QPlainTextEdit *view);
    // What is pending for the view, then this line, go into it now, as a change of its text.
    void addLineNow(QPlainTextEdit *view, const QString &line);
    // The pending field values go in now.
    void applyFields();
    // Before the user's key, input-method, paste or mouse edit reaches this widget, what is
    // on its way to it goes in (the received-data view and the fields together).
    void watchInput(QWidget *widget);

    // Whether a receiver may take more from the system now. After a no, roomAgain runs
    // (from the event loop) once the views have taken enough.
    bool mayTakeMore();
    void setRoomAgain(std::function<void()> roomAgain) { m_roomAgain = std::move(roomAgain); }
    qsizetype pendingChars() const;
    // Nothing is on its way to the views or the fields (an empty receive counts as something).
    bool idle() const
    {
        return !m_pendingReceived && m_pendingLog.isEmpty() && m_pendingFields.isEmpty() && !m_trimTimer.isActive();
    }
    qsizetype peakPendingChars() const { return m_peakPendingChars; }
    void resetPeakPendingChars() { m_peakPendingChars = pendingChars(); }
    LogBudget &logBudget() { return m_logBudget; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleFrame();
    void frame();
    void applyReceived();
    void applyLog();
    void applyLogPiece();
    void trimLog();
    void followNewest(QPlainTextEdit *view, bool &follow);
    void appendLine(QPlainTextEdit *view, const QString &text);
    void notePending();
    bool hasRoom() const;
    // The characters the log's next piece may hold, on screen or hidden as it is now.
    qsizetype logPieceChars() const;
    bool logPieceWaiting() const;
    bool inputGoesOn() const;
    void checkRoom();
    void flushFor(QObject *widget);

    QPlainTextEdit *m_received;
    QPlainTextEdit *m_log;
    std::optional<QString> m_pendingReceived;
    QStringList m_pendingLog;
    qsizetype m_pendingLogChars = 0;
    QList<std::pair<QLineEdit *, QString>> m_pendingFields;
    QTimer m_frameTimer;
    QTimer m_logTimer;
    QTimer m_roomTimer;
    QTimer m_trimTimer;
    std::function<void()> m_roomAgain;
    bool m_refused = false;
    qsizetype m_peakPendingChars = 0;
    // Whether a view holds a line: an empty document may hold one empty line, or none.
    bool m_receivedHasLine = false;
    bool m_logHasLine = false;
    LogBudget m_logBudget;
    // The log's pieces, hidden and on screen: they start at what a character of 8 KiB lines
    // costs on this machine, and soon follow what pieces really cost.
    PieceSizer m_hiddenPieces{20.0};
    PieceSizer m_shownPieces{130.0};
    QElapsedTimer m_sinceFrame;
    bool m_moreWaiting = false;
    bool m_receivedSinceFrame = false;
    bool m_followReceived = true;
    bool m_followLog = true;
};
