// Drives the window's receive handler and its views with a sequence of actions read from
// bytes (receives, "Очистить окно", tab switches, keys, clicks and wheel turns into the
// views and a read-back field, turns of the event loop), and checks what the window shows
// against a reference model written from the README's rules for received data:
// - each receive shows up to its first zero byte, as one line plus one per line break
//   inside it (CR LF, a lone CR and a lone LF are one break each);
// - Memo1 holds the last receive; the log holds every receive since it was last cleared,
//   unless its budget dropped the oldest lines, which its first line then counts;
// - the read-back fields hold what the decoder made of Memo1's first line; every decode
//   beeps;
// - the user's edit lands after what arrived before it.
// The seeded test (tst_received) and the fuzz target (fuzz_views) share it.
#pragma once

#include "FakePlatform.h"
#include "PieceSizer.h"
#include "ReceivedViews.h"
#include "TextCodec.h"
#include "Unit1.h"
#include "exchange/ConfigDecoder.h"
#include "exchange/Records.h"
#include "platform/AppError.h"
#include "transport/UdpListener.h"
#include "ui_Unit1.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QUdpSocket>
#include <QtTest>

#include <optional>

class ViewsModelRun
{
public:
    // Text on its way to the views that one key may apply at most: a piece, and the
    // receive that came on top of it.
    static constexpr qsizetype kMostAppliedByInput = PieceSizer::kMaxChars + UdpListener::kBufferSize + 64;

    ViewsModelRun(TForm1 &form, FakePlatform &platform, QByteArray script)
        : m_form(form), m_platform(platform), m_ui(*form.ui()), m_views(*form.receivedViews()),
          m_script(std::move(script))
    {
        m_fields = {m_ui.Edit4, m_ui.Edit11, m_ui.Edit8, m_ui.Edit18, m_ui.Edit26, m_ui.Edit19, m_ui.Edit7};
        if (!m_ui.CheckBox3->isChecked())
            m_ui.CheckBox3->click(); // programming mode: every receive is decoded
        m_ui.Button8->click();
        settle();
        m_memo1 = linesOf(m_ui.Memo1);
        for (QLineEdit *field : m_fields)
            m_fieldTexts.append(field->text());
        m_platform.beeps = 0;
        m_platform.errors.clear();
        // A small budget now and then, so that drops happen within a short run.
        m_views.logBudget().setBytes(next() % 4 == 0 ? 16 * 1024 + 1024 * (next() % 64) : LogBudget::defaultBytes());
    }

    // Runs the whole script, lets the window settle and compares; an empty text means the
    // window matched the model. trace() tells what was done.
    QString run()
    {
        while (m_at < m_script.size()) {
            step();
            if (!m_failure.isEmpty())
                return m_failure;
        }
        settle();
        return compare();
    }
    const QString &trace() const { return m_trace; }

    // A line for a message: short, its zero characters and breaks spelt out.
    static QString printable(QString text)
    {
        text = text.left(40);
        text.replace(QChar(0), QStringLiteral("\\0")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        return text;
    }
    static QStringList linesOf(const QPlainTextEdit *view) { return view->toPlainText().split(QLatin1Char('\n')); }

private:
    quint8 next() { return m_at < m_script.size() ? static_cast<quint8>(m_script[m_at++]) : 0; }
    void note(const QString &what) { m_trace += what + QLatin1Char(' '); }

    static QStringList breaks(const QString &text)
    {
        return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    }

    QByteArray payload()
    {
        switch (next() % 8) {
        case 0:
            return QByteArray();
        case 1: {
            // The device's record, now and then with something after it or changed.
            QByteArray record(exchange::kSampleRecord);
            if (next() % 2)
                record += QByteArray("\r\n", 2) + "tail";
            if (next() % 3 == 0)
                record[next() % record.size()] = 'G';
            return record;
        }
        case 2: {
            QByteArray line(8192, 'y');
            if (next() % 2)
                line[next() % 64] = '\r';
            return line;
        }
        default: {
            static const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', '\xC4', '\xE0', '#', '<', '>', '.', '1', 'F'};
            QByteArray text;
            for (int n = next() % 12; n > 0; --n)
                text += alphabet[next() % sizeof alphabet];
            return text;
        }
        }
    }

    // The decoder on one line, as the window runs it: each value found replaces its field.
    void decode(const QByteArray &line)
    {
        ++m_decodes;
        const exchange::DecodedConfig decoded = exchange::decodeConfigRecord(std::string(line.constData(), line.size()));
        const std::optional<std::string> *values[] = {&decoded.telemetryPort, &decoded.h323Port, &decoded.ownAddress,
                                                      &decoded.gateway,       &decoded.netMask,  &decoded.controller};
        for (int i = 0; i < 6; ++i) {
            if (values[i]->has_value())
                m_fieldTexts[i] = textOf(std::string_view(**values[i]));
        }
        m_fieldTexts[6] = textOf(std::string_view(decoded.mac));
    }

    void receive(const QByteArray &bytes)
    {
        UdpBinding binding; // no socket: the echo fails after the views have the text
        try {
            m_form.UDPServerUDPRead(m_form.UDPServer, bytes, binding);
        } catch (const AppError &) {
        }
        // The rules, from the bytes.
        const QByteArray shown = bytes.left(bytes.indexOf('\0') >= 0 ? bytes.indexOf('\0') : bytes.size());
        const QString text = textOf(std::string_view(shown.constData(), shown.size()));
        m_memo1 = breaks(text);
        m_log += breaks(text);
        const std::string_view first = exchange::firstLine(std::string_view(shown.constData(), shown.size()));
        decode(QByteArray(first.data(), static_cast<qsizetype>(first.size())));
    }

    void receiveBatch()
    {
        // Now and then a flood of the largest datagrams, as many as the listener takes in a
        // turn when the views let it.
        const bool flood = next() % 16 == 0;
        const int count = flood ? 96 : 1 + next() % (next() % 8 == 0 ? 64 : 4);
        for (int i = 0; i < count; ++i) {
            // As the listener does: it takes a datagram only while the views have room.
            if (!m_views.mayTakeMore()) {
                m_views.receiveDone(true);
                QElapsedTimer waited;
                waited.start();
                while (!m_views.mayTakeMore() && waited.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            const QByteArray bytes = flood ? QByteArray(8192, 'z') : payload();
            note(QStringLiteral("recv%1").arg(bytes.size()));
            receive(bytes);
        }
        const bool more = next() % 2;
        note(more ? QStringLiteral("more") : QStringLiteral("done"));
        m_views.receiveDone(more);
    }

    void show(QWidget *widget)
    {
        for (int i = 0; i < m_ui.PageControl1->count(); ++i) {
            if (m_ui.PageControl1->widget(i)->isAncestorOf(widget))
                m_ui.PageControl1->setCurrentIndex(i);
        }
    }

    // What one key, click or wheel turn may apply is bounded.
    void checkBound()
    {
        if (m_views.pendingChars() > kMostAppliedByInput)
            m_failure = QStringLiteral("input would apply %1 characters at once").arg(m_views.pendingChars());
    }

    void intoView(QPlainTextEdit *view, bool isLog)
    {
        show(view);
        checkBound();
        switch (next() % 4) {
        case 0:
            note(QStringLiteral("pgup"));
            QTest::keyClick(view, Qt::Key_PageUp);
            break;
        case 1:
            note(QStringLiteral("click"));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5 + next() % 100, 5 + next() % 100));
            break;
        case 2: {
            note(QStringLiteral("wheel"));
            QWheelEvent wheel(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
            break;
        }
        default: {
            note(QStringLiteral("type"));
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_X);
            QStringList &lines = isLog ? m_log : m_memo1;
            if (lines.isEmpty())
                lines.append(QStringLiteral("x"));
            else
                lines.last() += QLatin1Char('x');
            // An edit of Memo1 runs the decoder on its first line.
            if (!isLog)
                decode(bytesOf(m_memo1.first()));
        }
        }
    }

    void intoField()
    {
        const int which = next() % m_fields.size();
        QLineEdit *field = m_fields[which];
        show(field);
        checkBound();
        if (next() % 2) {
            note(QStringLiteral("fieldclick"));
            QTest::mouseClick(field, Qt::LeftButton);
        } else {
            note(QStringLiteral("fieldtype"));
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClick(field, Qt::Key_X);
            m_fieldTexts[which] += QLatin1Char('x');
        }
    }

    void step()
    {
        switch (next() % 11) {
        case 0:
        case 1:
        case 2:
        case 3:
            receiveBatch();
            break;
        case 4:
            note(QStringLiteral("clear"));
            m_ui.Button8->click();
            m_log.clear();
            break;
        case 5: {
            QWidget *const tabs[] = {m_ui.TabSheet1, m_ui.TabSheet2, m_ui.TabSheet3};
            const int tab = next() % 3;
            note(QStringLiteral("tab%1").arg(tab + 1));
            m_ui.PageControl1->setCurrentWidget(tabs[tab]);
            break;
        }
        case 6:
            intoView(m_ui.Memo1, false);
            break;
        case 7:
            intoView(m_ui.Memo2, true);
            break;
        case 8:
            intoField();
            break;
        case 9: {
            const int ms = next() % 24;
            note(QStringLiteral("wait%1").arg(ms));
            QTest::qWait(ms);
            break;
        }
        default:
            note(QStringLiteral("turn"));
            QCoreApplication::processEvents();
            break;
        }
    }

    void settle()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_views.idle() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QString compare()
    {
        QString failures;
        auto differs = [&failures](const QString &what, const QStringList &shown, const QStringList &model) {
            if (shown == model)
                return;
            qsizetype at = 0;
            while (at < shown.size() && at < model.size() && shown[at] == model[at])
                ++at;
            failures += QStringLiteral("%1: %2 lines, the model %3; first difference at line %4: \"%5\" against \"%6\"\n")
                            .arg(what)
                            .arg(shown.size())
                            .arg(model.size())
                            .arg(at)
                            .arg(printable(shown.value(at)), printable(model.value(at)));
        };
        differs(QStringLiteral("Memo1"), linesOf(m_ui.Memo1), m_memo1.isEmpty() ? QStringList{QString()} : m_memo1);

        // The log: every line since the clear, or the marker and the newest lines after it.
        QStringList log = linesOf(m_ui.Memo2);
        QStringList model = m_log.isEmpty() ? QStringList{QString()} : m_log;
        const QRegularExpressionMatch marker =
            QRegularExpression(QStringLiteral("^\u2026 удалено строк: (\\d+)$")).match(log.first());
        if (marker.hasMatch() && marker.captured(1).toLongLong() <= m_log.size()) {
            const qsizetype dropped = marker.captured(1).toLongLong();
            model = QStringList{LogBudget::markerText(dropped)} + m_log.mid(dropped);
        }
        differs(QStringLiteral("Memo2"), log, model);
        if (m_ui.Memo2->toPlainText().contains(QChar(0)) || m_ui.Memo1->toPlainText().contains(QChar(0)))
            failures += QStringLiteral("a view holds a zero character\n");

        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i]->text() != m_fieldTexts[i])
                failures += QStringLiteral("%1: \"%2\", the model \"%3\"\n")
                                .arg(m_fields[i]->objectName(), m_fields[i]->text(), m_fieldTexts[i]);
        }
        if (m_platform.beeps != m_decodes)
            failures += QStringLiteral("%1 decodes beeped, the model %2\n").arg(m_platform.beeps).arg(m_decodes);
        if (!m_platform.errors.isEmpty())
            failures += QStringLiteral("errors shown: %1\n").arg(m_platform.errors.join(QStringLiteral(" | ")));
        return failures;
    }

    TForm1 &m_form;
    FakePlatform &m_platform;
    Ui::TForm1 &m_ui;
    ReceivedViews &m_views;
    QByteArray m_script;
    qsizetype m_at = 0;
    QString m_trace;
    QString m_failure;

    QStringList m_memo1;
    QStringList m_log; // every line since the last clear, none when empty
    QList<QLineEdit *> m_fields;
    QStringList m_fieldTexts;
    int m_decodes = 0;
};
