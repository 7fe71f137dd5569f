#pragma once

#include <QByteArray>
#include <QString>

// Page text and addresses are 8-bit text in the Windows-1252 code page. This gives the Unicode
// text of such bytes, for the places where they must become a file name or be shown. The five
// bytes the code page leaves undefined map to the control characters of the same number.
QString FromWindows1252(const QByteArray& bytes);
