#include "materials/foundation/QueryHelper.h"

#include "materials/foundation/Exception.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

namespace materials {

namespace {

QMetaType QueryMetaTypeOf(TFieldType type) {
    switch (type) {
        case ftString:
        case ftMemo:
            return QMetaType::fromType<QString>();
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return QMetaType::fromType<int>();
        case ftBoolean:
            return QMetaType::fromType<bool>();
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return QMetaType::fromType<double>();
        case ftDate:
            return QMetaType::fromType<QDate>();
        case ftTime:
            return QMetaType::fromType<QTime>();
        case ftDateTime:
            return QMetaType::fromType<QDateTime>();
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return QMetaType::fromType<QByteArray>();
        case ftUnknown:
            break;
    }
    return QMetaType();
}

// A null keeps its type, so that the driver binds a typed NULL.
QVariant QueryBoundValue(const TParameter& parameter) {
    const QMetaType type = QueryMetaTypeOf(parameter.DataType);
    if (!type.isValid()) {
        return parameter.Value;
    }
    if (parameter.Value.isNull()) {
        return QVariant(type);
    }
    QVariant value = parameter.Value;
    if (value.metaType() != type && !value.convert(type)) {
        throw EMaterialsError(QStringLiteral("Неверное значение параметра \"%1\" запроса.").arg(parameter.Name));
    }
    return value;
}

// The named placeholders of a statement (":name"), as written, each once, outside quoted texts and names;
// "::" (a PostgreSQL cast) is none.
QStringList NamedPlaceholders(const QString& sql) {
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            for (++i; i < n && sql.at(i) != c; ++i) {
            }
            continue;
        }
        if (c != u':') continue;
        if (i + 1 < n && sql.at(i + 1) == u':') {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_')) ++end;
        if (end > i + 1 && !sql.at(i + 1).isDigit()) {
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name)) names << name;
        }
        i = end - 1;
    }
    return names;
}

[[noreturn]] void RaiseQueryError(const QSqlError& error) {
    throw DatabaseFailure(error, QStringLiteral("Ошибка при выполнении запроса к базе данных:"));
}

// The Russian meaning of a database error a user meets, by its code: SQLite's result code (its primary code, the
// low byte of an extended one) or a PostgreSQL SQLSTATE (five characters); empty for the others.
QString DatabaseErrorMeaning(const QString& code) {
    if (code.size() == 5) {
        if (code == QLatin1String("42501")) return QStringLiteral("нет прав на это действие в базе данных");
        if (code == QLatin1String("25006")) return QStringLiteral("база данных открыта только для чтения");
        if (code == QLatin1String("53100")) return QStringLiteral("на сервере базы данных нет места на диске");
        if (code.startsWith(QLatin1String("08"))) return QStringLiteral("нет соединения с сервером базы данных");
        return {};
    }
    bool number = false;
    const int value = code.toInt(&number);
    if (!number || code.size() > 4) return {};
    switch (value & 0xFF) {
    case 5: return QStringLiteral("база данных занята другой программой");
    case 6: return QStringLiteral("таблица базы данных заблокирована");
    case 7: return QStringLiteral("не хватает памяти");
    case 8: return QStringLiteral("база данных доступна только для чтения: нет прав на запись в файл или в его папку");
    case 10: return QStringLiteral("ошибка чтения или записи файла базы данных");
    case 11: return QStringLiteral("файл базы данных повреждён");
    case 13: return QStringLiteral("нет места на диске для базы данных");
    case 14: return QStringLiteral("не удаётся открыть файл базы данных");
    case 26: return QStringLiteral("файл не является базой данных");
    default: return {};
    }
}

}  // namespace

QString DatabaseErrorText(const QSqlError& error) {
    // The database's own words (SQLite's are English) go in brackets after the Russian meaning; Qt's words for the
    // step that failed ("Невозможно получить строку") are the meaning where the code has none of its own.
    const QString database = error.databaseText().trimmed();
    const QString step = error.driverText().trimmed();
    QString meaning = DatabaseErrorMeaning(error.nativeErrorCode());
    if (meaning.isEmpty()) meaning = step;
    if (database.isEmpty()) return meaning;
    return meaning.isEmpty() ? database : QStringLiteral("%1 (%2)").arg(meaning, database);
}

bool IsWriteRightsRefusal(const QString& code) {
    if (code.size() == 5) return code == QLatin1String("42501") || code == QLatin1String("25006");
    bool number = false;
    const int value = code.toInt(&number);
    // SQLITE_READONLY (a read-only file or folder) and SQLITE_AUTH.
    return number && code.size() <= 4 && ((value & 0xFF) == 8 || (value & 0xFF) == 23);
}

bool IsStorageFull(const QString& code) {
    if (code.size() == 5) return code == QLatin1String("53100");
    bool number = false;
    const int value = code.toInt(&number);
    // SQLITE_FULL (also as an extended code).
    return number && code.size() <= 4 && (value & 0xFF) == 13;
}

bool IsConnectionLoss(const QSqlError& error) {
    // Only the server's code counts: Qt's SQLite driver calls every failed step a connection error.
    const QString code = error.nativeErrorCode();
    if (code.size() != 5) return false;
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
           code == QLatin1String("57P03");
}

EDatabaseError DatabaseFailure(const QSqlError& error, const QString& context) {
    const QString text = DatabaseErrorText(error);
    return EDatabaseError(context.isEmpty() ? text : context + u'\n' + text, IsConnectionLoss(error),
                          error.nativeErrorCode());
}

TSqlQuery::TSqlQuery(const QSqlDatabase& connection) : connection_(connection), query_(connection) {}

void TSqlQuery::SetSQL(const QString& sql) {
    Close();
    sql_ = sql;
}

TParameter& TSqlQuery::Param(int index) {
    return parameters_.at(static_cast<std::size_t>(index));
}

void TSqlQuery::Run() {
    if (parameters_.empty()) {
        // PostgreSQL prepares no schema statements: a statement without parameters runs as it is.
        preparedSql_.clear();
        query_ = QSqlQuery(connection_);
        if (!query_.exec(sql_)) {
            const QSqlError error = query_.lastError();
            query_.finish();
            RaiseQueryError(error);
        }
        return;
    }
    if (preparedSql_ != sql_ || preparedSql_.isEmpty()) {
        query_ = QSqlQuery(connection_);
        if (!query_.prepare(sql_)) {
            preparedSql_.clear();
            RaiseQueryError(query_.lastError());
        }
        preparedSql_ = sql_;
        placeholders_.clear();
        for (const QString& name : NamedPlaceholders(sql_)) placeholders_ << u':' + name;
        matchedNames_.clear();
        matchedPlaceholders_.clear();
    }
    // A named parameter goes to every occurrence of its placeholder (a name used twice takes one value);
    // parameters of a "?" statement, and unnamed ones, are bound in their order.
    const bool sameNames = matchedNames_.size() == qsizetype(parameters_.size()) &&
                           std::equal(parameters_.begin(), parameters_.end(), matchedNames_.begin(),
                                      [](const TParameter& p, const QString& name) { return p.Name == name; });
    if (!sameNames || matchedPlaceholders_.size() != parameters_.size()) {
        matchedNames_.clear();
        matchedPlaceholders_.assign(parameters_.size(), {});
        for (std::size_t i = 0; i < parameters_.size(); ++i) {
            matchedNames_ << parameters_[i].Name;
            QStringView name = parameters_[i].Name;
            if (name.startsWith(u':')) name = name.sliced(1);
            if (name.isEmpty()) continue;
            for (qsizetype at = 0; at < placeholders_.size(); ++at)
                if (QStringView(placeholders_[at]).sliced(1).compare(name, Qt::CaseInsensitive) == 0)
                    matchedPlaceholders_[i].push_back(int(at));
        }
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const TParameter& parameter = parameters_[i];
        for (int at : matchedPlaceholders_[i]) query_.bindValue(placeholders_[at], QueryBoundValue(parameter));
        if (matchedPlaceholders_[i].empty()) query_.bindValue(static_cast<int>(i), QueryBoundValue(parameter));
    }
    if (!query_.exec()) {
        const QSqlError error = query_.lastError();
        query_.finish();
        RaiseQueryError(error);
    }
}

void TSqlQuery::Open() {
    Run();
}

int TSqlQuery::ExecSQL() {
    Run();
    const int affected = query_.numRowsAffected();
    query_.finish();
    return affected;
}

void TSqlQuery::Close() {
    query_.finish();
}

void PrepareQuery(TSqlQuery& query, const QString& sql) {
    query.SetSQL(sql);
    query.Parameters().clear();
}

TParameter& AddQueryParam(TSqlQuery& query, const QString& name, TFieldType dataType, int size) {
    TParameter& parameter = query.Parameters().emplace_back();
    parameter.Name = name;
    parameter.DataType = dataType;
    if (size != 0) {
        parameter.Size = size;
    }
    return parameter;
}

TParameter& AddQueryParamValue(TSqlQuery& query, const QString& name, TFieldType dataType, const QVariant& value) {
    TParameter& parameter = AddQueryParam(query, name, dataType, 0);
    parameter.Value = value;
    return parameter;
}

TADOSQL::TADOSQL(const QSqlDatabase& connection) : query_(connection) {}

TADOSQL::~TADOSQL() {
    Clear();
}

void TADOSQL::Clear() {
    query_.Close();
    data_.clear();
}

void TADOSQL::Execute(const QString& sql, const QVariantList& values) {
    Clear();
    PrepareQuery(query_, sql);
    for (qsizetype i = 0; i < values.size(); ++i) {
        AddQueryParamValue(query_, QString(), ftUnknown, values.at(i));
    }
    query_.Open();
    QSqlQuery& cursor = query_.Cursor();
    // Drivers do not all know the size of a result before it is read (SQLite never does): read to the end.
    const int fields = cursor.record().count();
    data_.assign(static_cast<std::size_t>(fields), {});
    while (cursor.next()) {
        for (int field = 0; field < fields; ++field) {
            data_[static_cast<std::size_t>(field)].push_back(cursor.value(field));
        }
    }
    if (cursor.lastError().isValid()) {
        const QSqlError error = cursor.lastError();
        Clear();
        RaiseQueryError(error);
    }
    // The rows are in memory; finishing releases the database's read lock at once.
    query_.Close();
}

int TADOSQL::GetRowCount() const {
    return data_.empty() ? 0 : static_cast<int>(data_.front().size());
}

QVariant TADOSQL::GetValue(int row, int field) const {
    if (field < 0 || field >= GetFieldCount() || row < 0 || row >= GetRowCount()) {
        return QVariant();
    }
    return data_[static_cast<std::size_t>(field)][static_cast<std::size_t>(row)];
}

}  // namespace materials
