#include "pages/FieldText.h"

#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

TEST(FieldText, EveryTextRoundTripsAndNoFieldHoldsTheSeparator) {
    // Texts made of the bytes that matter: the separator, the escape byte, the escape's code,
    // a UTF-8 lead byte and a plain letter.
    static const char kBytes[] = {'\xB6', '\x7F', 's', '\xC3', 'a'};
    QRandomGenerator random(26);
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        const int size = int(random.bounded(9));
        for (int k = 0; k < size; ++k)
            text += kBytes[random.bounded(int(sizeof kBytes))];
        const QByteArray field = FieldText::Escape(text);
        ASSERT_FALSE(field.contains(FieldText::kSeparator)) << text.toHex().constData();
        ASSERT_EQ(FieldText::Unescape(field), text) << text.toHex().constData();
    }
}

} // namespace
