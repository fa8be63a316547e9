#pragma once
// JSON output of the seqtool commands (and of the scripting library). Every value is written by
// QJsonDocument (escaping, numbers); the objects keep the key order their
// command's --help documents, which QJsonObject would sort, and the
// ", " / ": " spacing scripts have always read.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// One value as compact JSON text.
QByteArray jsonText(const QJsonValue &value);

// A number that is a whole number is written as one (1000000, not 1e+06).
QJsonValue jsonNumber(double value);

// "key": value, the value JSON text already.
using JsonMember = std::pair<QString, QByteArray>;
QByteArray jsonMemberText(const JsonMember &member);

// {"key": value, ...} in the order given.
QByteArray jsonObjectText(const QList<JsonMember> &members);

// [item, ...]; each item is JSON text already.
QByteArray jsonArrayText(const QList<QByteArray> &items);
