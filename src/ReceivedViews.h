// The received-data view, the traffic log and the read-back fields as the receive handlers
// fill them. A view on screen takes new text once per display frame, in one update, since
// laying it out and painting it is what costs; the received-data view and the fields, whose
// every change is laid out, go in with it. With no view on screen waiting they go in as soon
// as a burst of input is over. A hidden log takes new lines with them, or as soon as a
// piece's worth has come, a bounded piece per turn of the event loop; a hidden received-data
// view waits while input keeps coming. Either way an idle window holds everything received.
// A view keeps its newest line in sight unless the user has scrolled up; nothing the
// program adds is undoable.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

class ReceivedViews : public QObject
{
    Q_OBJECT
public:
    // About 60 frames a second.
    static constexpr int kFrameMs = 16;
    // What the log takes in one turn of the event loop at most (a millisecond's work or so).
    static constexpr qsizetype kLogPieceLines = 256;
    static constexpr qsizetype kLogPieceChars = 256 * 1024;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleFrame();
    void frame();
    void applyReceived();
    void applyLog();
    void applyLogPiece();
    void followNewest(QPlainTextEdit *view, bool &follow);

    QPlainTextEdit *m_received;
    QPlainTextEdit *m_log;
    std::optional<QString> m_pendingReceived;
    QStringList m_pendingLog;
    qsizetype m_pendingLogChars = 0;
    QList<std::pair<QLineEdit *, QString>> m_pendingFields;
    QTimer m_frameTimer;
    QTimer m_logTimer;
    QElapsedTimer m_sinceFrame;
    bool m_moreWaiting = false;
    bool m_receivedSinceFrame = false;
    bool m_followReceived = true;
    bool m_followLog = true;
};
