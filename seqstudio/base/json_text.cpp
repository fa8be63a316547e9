#include "base/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

QByteArray jsonText(const QJsonValue &value)
{
    // QJsonDocument holds an array or an object: write [value], take the inside.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QJsonValue jsonNumber(double value)
{
    // Below 1e17 (and far inside the 64-bit range) a whole number is an integer.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e17)
        return QJsonValue(qint64(value));
    return QJsonValue(value);
}

QByteArray jsonMemberText(const JsonMember &member)
{
    return jsonText(member.first) + ": " + member.second;
}

QByteArray jsonObjectText(const QList<JsonMember> &members)
{
    QList<QByteArray> texts;
    for (const JsonMember &m : members)
        texts.append(jsonMemberText(m));
    return "{" + texts.join(", ") + "}";
}

QByteArray jsonArrayText(const QList<QByteArray> &items)
{
    return "[" + items.join(", ") + "]";
}
