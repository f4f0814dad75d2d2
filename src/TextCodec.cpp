/*
 * Converts between single-byte CP1251 bytes and Qt's UTF-16 text, both ways, through the exchange
 * converters; the QByteArray overloads only wrap the string_view and std::string forms.
 */
#include "TextCodec.h"

#include "exchange/Cp1251.h"

QString textOf(std::string_view bytes)
{
    // One UTF-16 unit per input byte, which the converter then fills in place.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    exchange::cp1251ToUtf16(bytes, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

QString textOf(const QByteArray &bytes)
{
    return textOf(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::string stdBytesOf(const QString &text)
{
    return exchange::utf16ToCp1251(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())));
}

QByteArray bytesOf(const QString &text)
{
    const std::string bytes = stdBytesOf(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
