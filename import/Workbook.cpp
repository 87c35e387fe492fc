#include "Workbook.h"

#include "ImportFailure.h"

#include <QIODevice>

#include <exception>
#include <map>

// One entry of the archive as the XML reader's device. Errors cannot cross Qt's reader as
// exceptions: the device keeps the first one, reports the end, and the rows rethrow it.
class ZipEntryDevice final : public QIODevice {
public:
    ZipEntryDevice(ZipArchive& zip, const std::string& entry) : Zip_(zip) {
        Zip_.Open(entry);
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    std::exception_ptr Failure() const { return Failure_; }

protected:
    qint64 readData(char* into, qint64 size) override {
        if (Failure_ || Ended_) {
            return -1;
        }
        try {
            const std::size_t count = Zip_.Read(into, static_cast<std::size_t>(size));
            Ended_ = count == 0;
            return Ended_ ? -1 : static_cast<qint64>(count);
        } catch (...) {
            Failure_ = std::current_exception();
            return -1;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipArchive& Zip_;
    std::exception_ptr Failure_;
    bool Ended_ = false;
};

namespace {

const std::string WorkbookPart = "xl/workbook.xml";
const std::string WorkbookRelations = "xl/_rels/workbook.xml.rels";
const std::string DefaultSharedStrings = "xl/sharedStrings.xml";

bool Is(QStringView name, const char16_t* wanted) {
    return name == QStringView(wanted);
}

// A relationship's target as a path in the archive: relative to the workbook's folder, or
// absolute from the package's root.
std::string PartPath(const QString& target) {
    QString path = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    QStringList kept;
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u"..") {
            if (!kept.isEmpty()) {
                kept.removeLast();
            }
        } else if (step != u".") {
            kept.append(step);
        }
    }
    return kept.join(u'/').toStdString();
}

// The text of a string item (<si> or <is>): its <t> elements and those of its runs, without
// the phonetic guides (<rPh>), which are not part of the text.
QString ReadStringItem(QXmlStreamReader& reader) {
    QString text;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (Is(reader.name(), u"t")) {
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (Is(reader.name(), u"rPh")) {
                reader.skipCurrentElement();
            } else {
                ++depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

// The column of a reference such as "AB12", 0 for A, or -1 when it has none.
long ColumnOf(QStringView reference) {
    long column = 0;
    qsizetype letters = 0;
    while (letters < reference.size() && reference[letters] >= u'A' && reference[letters] <= u'Z') {
        column = column * 26 + (reference[letters].unicode() - u'A' + 1);
        if (++letters > 3) {
            return -1;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

} // namespace

Workbook::Workbook(std::FILE* file, std::string name) : Zip_(file, std::move(name)) {
    if (!Zip_.Has(WorkbookPart)) {
        throw ImportFailure(Zip_.Name() + " : archive zip qui n'est pas un classeur Excel (.xlsx)");
    }
    ReadSheetList();
}

Workbook::~Workbook() = default;

void Workbook::FailXml(const QXmlStreamReader& reader, const std::string& part,
                       const ZipEntryDevice& device) {
    if (device.Failure()) {
        std::rethrow_exception(device.Failure());
    }
    throw ImportFailure(Zip_.Name() + " : classeur endommagé : " + part +
                        " n'est pas du XML valide (ligne " +
                        std::to_string(reader.lineNumber()) + ")");
}

void Workbook::ReadSheetList() {
    std::map<QString, QString> targets; // relationship id to target
    std::string sharedStrings = DefaultSharedStrings;
    if (Zip_.Has(WorkbookRelations)) {
        ZipEntryDevice device(Zip_, WorkbookRelations);
        QXmlStreamReader reader(&device);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                Is(reader.name(), u"Relationship")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                if (attributes.value(QLatin1String("TargetMode")) == u"External") {
                    continue;
                }
                const QString target = attributes.value(QLatin1String("Target")).toString();
                targets[attributes.value(QLatin1String("Id")).toString()] = target;
                if (attributes.value(QLatin1String("Type")).endsWith(u"/sharedStrings")) {
                    sharedStrings = PartPath(target);
                }
            }
        }
        if (reader.hasError()) {
            FailXml(reader, WorkbookRelations, device);
        }
    }

    ZipEntryDevice device(Zip_, WorkbookPart);
    QXmlStreamReader reader(&device);
    int sheetNumber = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (Is(reader.name(), u"workbookPr")) {
            const QStringView date1904 = attributes.value(QLatin1String("date1904"));
            Uses1904_ = date1904 == u"1" || date1904 == u"true";
        } else if (Is(reader.name(), u"sheet")) {
            ++sheetNumber;
            // The relationship's id is r:id, whatever the prefix is called.
            QString id;
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty()) {
                    id = attribute.value().toString();
                }
            }
            const auto target = targets.find(id);
            // Without relationships, the usual place of a sheet.
            const std::string part =
                target != targets.end()
                    ? PartPath(target->second)
                    : "xl/worksheets/sheet" + std::to_string(sheetNumber) + ".xml";
            Sheets_.push_back({attributes.value(QLatin1String("name")).toString(), part});
        }
    }
    if (reader.hasError()) {
        FailXml(reader, WorkbookPart, device);
    }
    if (Zip_.Has(sharedStrings)) {
        ReadSharedStrings(sharedStrings);
    }
}

void Workbook::ReadSharedStrings(const std::string& part) {
    ZipEntryDevice device(Zip_, part);
    QXmlStreamReader reader(&device);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (Is(reader.name(), u"sst")) {
            // The count is the archive's word: it only sizes the table up to a bound.
            const qulonglong count = reader.attributes().value(QLatin1String("uniqueCount")).toULongLong();
            SharedStrings_.reserve(static_cast<std::size_t>(std::min<qulonglong>(count, 1u << 20)));
        } else if (Is(reader.name(), u"si")) {
            SharedStrings_.push_back(ReadStringItem(reader));
        }
    }
    if (reader.hasError()) {
        FailXml(reader, part, device);
    }
}

Workbook::Rows::Rows(Workbook& workbook, const Sheet& sheet)
    : Workbook_(workbook), Part_(sheet.Part),
      Device_(std::make_unique<ZipEntryDevice>(workbook.Zip_, sheet.Part)),
      Reader_(Device_.get()) {}

Workbook::Rows::~Rows() = default;

bool Workbook::Rows::Next(std::vector<QString>& cells, std::size_t columns) {
    cells.clear();
    while (!Reader_.atEnd()) {
        const QXmlStreamReader::TokenType token = Reader_.readNext();
        if (token == QXmlStreamReader::EndElement && Is(Reader_.name(), u"sheetData")) {
            InData_ = false;
            break; // what follows the rows is not read
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (Is(Reader_.name(), u"sheetData")) {
            InData_ = true;
            continue;
        }
        if (!InData_ || !Is(Reader_.name(), u"row")) {
            continue;
        }
        bool numbered = false;
        const qulonglong number = Reader_.attributes().value(QLatin1String("r")).toULongLong(&numbered);
        RowNumber_ = numbered ? static_cast<std::size_t>(number) : RowNumber_ + 1;
        std::size_t next = 0; // the column of a cell without a reference
        while (Reader_.readNextStartElement()) {
            if (Is(Reader_.name(), u"c")) {
                ReadCell(cells, columns, next);
            } else {
                Reader_.skipCurrentElement();
            }
        }
        if (Reader_.hasError()) {
            Workbook_.FailXml(Reader_, Part_, *Device_);
        }
        return true;
    }
    if (Reader_.hasError()) {
        Workbook_.FailXml(Reader_, Part_, *Device_);
    }
    return false;
}

void Workbook::Rows::ReadCell(std::vector<QString>& cells, std::size_t columns, std::size_t& next) {
    const QXmlStreamAttributes attributes = Reader_.attributes();
    const QStringView reference = attributes.value(QLatin1String("r"));
    const long referenced = reference.isEmpty() ? -1 : ColumnOf(reference);
    const std::size_t column = referenced >= 0 ? static_cast<std::size_t>(referenced) : next;
    if (column >= ColumnLimit) {
        throw ImportFailure(Workbook_.Name() + " : classeur endommagé : " + Part_ +
                            ", ligne " + std::to_string(RowNumber_) +
                            " : une cellule au-delà de la dernière colonne (XFD)");
    }
    next = column + 1;
    if (column >= columns) {
        Reader_.skipCurrentElement();
        return;
    }
    const QString type = attributes.value(QLatin1String("t")).toString();
    QString value;
    QString inlineText;
    while (Reader_.readNextStartElement()) {
        if (Is(Reader_.name(), u"v")) {
            value = Reader_.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (Is(Reader_.name(), u"is")) {
            inlineText = ReadStringItem(Reader_);
        } else {
            Reader_.skipCurrentElement();
        }
    }
    QString text;
    if (type == u"s") {
        bool valid = false;
        const qulonglong index = value.trimmed().toULongLong(&valid);
        const std::vector<QString>& strings = Workbook_.SharedStrings_;
        if (!valid || index >= strings.size()) {
            throw ImportFailure(Workbook_.Name() + " : classeur endommagé : " + Part_ +
                                ", ligne " + std::to_string(RowNumber_) +
                                " : une cellule renvoie à un texte qui n'existe pas");
        }
        text = strings[static_cast<std::size_t>(index)];
    } else if (type == u"inlineStr") {
        text = inlineText;
    } else {
        text = value;
    }
    if (cells.size() <= column) {
        cells.resize(column + 1);
    }
    cells[column] = std::move(text);
}
