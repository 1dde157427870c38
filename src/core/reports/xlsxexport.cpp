// Excel export: shaping rules and the .xlsx writer (libxlsxwriter).
#include "reports/xlsxexport.h"

#include "common/timetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#include <xlsxwriter.h>

namespace lanvira {
namespace {

// Excel's own limits; beyond them the workbook would not open.
constexpr qsizetype kMaxRows = 1048576;
// Column count is checked against the headers only; writeRow drops any cell beyond the header
// count.
constexpr qsizetype kMaxColumns = 16384;

QString safeFileNamePart(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return text;
}

QString lxwError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

XlsxOutcome failed(const QString &error)
{
    XlsxOutcome out;
    out.error = error;
    return out;
}

} // namespace

int exportedColumnCount(const QString &title, int columns)
{
    // The journal loses its last two columns; qMax keeps the count at 0 when fewer exist, so 1
    // column gives 0, not -1.
    if (title == kConsumptionJournalTitle)
        return qMax(0, columns - 2);
    return qMax(0, columns);
}

namespace {
const QString kSexHeader = QStringLiteral("性别");
}

QString exportCellText(const QString &header, const QString &value)
{
    // Both sides are trimmed, so a value " 0 " gives 男; any other value, including an empty one,
    // gives 女.
    if (header.trimmed() == kSexHeader)
        return value.trimmed() == QLatin1String("0") ? QStringLiteral("男") : QStringLiteral("女");
    return value;
}

QVariant exportCellValue(const QString &header, const QVariant &value)
{
    // A number in a 性别 column falls through to exportCellText, so 0 there becomes the text 男
    // rather than a numeric cell.
    if (isNumericCell(value) && header.trimmed() != kSexHeader)
        return value;
    return exportCellText(header, value.toString());
}

QString exportFilePath(const QString &outputDir, const QString &title, const QDate &day)
{
    const QString name = safeFileNamePart(title + QLatin1Char('_') + dateText(day)) + QStringLiteral(".xlsx");
    return QDir::cleanPath(outputDir + QLatin1Char('/') + name);
}

bool isNumericCell(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

XlsxOutcome writeXlsx(const QString &path, const QStringList &headers, const QList<QStringList> &rows,
                      const QString &sheetName)
{
    // Every cell is wrapped as a QString variant, so isNumericCell rejects it and the typed writer
    // stores it as text.
    QList<QVariantList> cells;
    cells.reserve(rows.size());
    for (const QStringList &row : rows) {
        QVariantList r;
        r.reserve(row.size());
        for (const QString &text : row)
            r << QVariant(text);
        cells << r;
    }
    return writeXlsx(path, headers, cells, sheetName);
}

XlsxOutcome writeXlsx(const QString &path, const QStringList &headers, const QList<QVariantList> &rows,
                      const QString &sheetName)
{
    // The +1 counts the header row, so at most 1048575 data rows are accepted.
    if (rows.size() + 1 > kMaxRows)
        return failed(QStringLiteral("too many rows for one worksheet (%1)").arg(rows.size()));
    if (headers.size() > kMaxColumns)
        return failed(QStringLiteral("too many columns for one worksheet (%1)").arg(headers.size()));

    const QFileInfo target(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(target.absolutePath()))
        return failed(QStringLiteral("cannot create the folder %1").arg(target.absolutePath()));

    // Reserve a unique name beside the target; the workbook is written there and renamed
    // over the target only when it is complete.
    QString partial;
    {
        // The temporary file is closed at the end of this block but, with auto-remove off, stays
        // on disk so its unique name is reserved for libxlsxwriter to overwrite.
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return failed(QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), reserve.errorString()));
        partial = reserve.fileName();
    }
    // Every failure after the reservation goes through discard, so the partial file never outlives
    // a failed export.
    auto discard = [&](const QString &error) {
        QFile::remove(partial);
        return failed(error);
    };

    const QByteArray partialName = QFile::encodeName(partial);
    lxw_workbook *book = workbook_new(partialName.constData());
    if (!book)
        return discard(QStringLiteral("cannot create the workbook"));
    const QByteArray sheetNameUtf8 = sheetName.toUtf8();
    // An invalid sheet name leaves sheet null with the error set; the workbook is still closed
    // below so its handle is freed.
    lxw_error error = workbook_validate_sheet_name(book, sheetNameUtf8.constData());
    lxw_worksheet *sheet = error == LXW_NO_ERROR ? workbook_add_worksheet(book, sheetNameUtf8.constData()) : nullptr;
    // A null sheet without a reported error is recorded as an allocation failure, so the export
    // cannot report success with no worksheet.
    if (!sheet && error == LXW_NO_ERROR)
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;

    auto writeRow = [&](lxw_row_t row, const QVariantList &cells) {
        // The shared error stops this row and, through the loop below, every later row at the
        // first failed write.
        for (qsizetype c = 0; c < cells.size() && c < headers.size() && error == LXW_NO_ERROR; ++c) {
            const QVariant &cell = cells.at(c);
            const auto column = static_cast<lxw_col_t>(c);
            // A null cell is skipped and stays empty in the sheet without counting as an error.
            if (cell.isNull())
                continue;
            if (isNumericCell(cell)) {
                error = worksheet_write_number(sheet, row, column, cell.toDouble(), nullptr);
                continue;
            }
            const QByteArray text = cell.toString().toUtf8();
            error = worksheet_write_string(sheet, row, column, text.constData(), nullptr);
        }
    };
    if (sheet) {
        QVariantList headerCells;
        for (const QString &h : headers)
            headerCells << QVariant(h);
        writeRow(0, headerCells);
        for (qsizetype r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r)
            writeRow(static_cast<lxw_row_t>(r + 1), rows.at(r));
    }
    // The workbook is written to disk only here; it must be closed (and freed) in any case.
    const lxw_error closeError = workbook_close(book);
    // A write error is reported before a close error; the workbook was closed either way.
    if (error != LXW_NO_ERROR)
        return discard(lxwError(error));
    if (closeError != LXW_NO_ERROR)
        return discard(lxwError(closeError));

    std::error_code ec;
    // A rename replaces an existing export in one step on every platform.
    std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    // When the rename fails the target keeps its previous content and only the partial file is
    // removed.
    if (ec)
        return discard(QStringLiteral("cannot replace %1: %2").arg(path, QString::fromLocal8Bit(ec.message())));
    XlsxOutcome out;
    out.ok = true;
    return out;
}

} // namespace lanvira
