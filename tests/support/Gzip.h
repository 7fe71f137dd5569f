#pragma once

#include <QByteArray>

// `data` as one gzip member, the way a server codes a body for "Content-Encoding: gzip".
QByteArray GzipBytes(const QByteArray& data);
