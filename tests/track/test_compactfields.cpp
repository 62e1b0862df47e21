// The small stand-ins for std::optional and QVariant that a note's fields use: each must hold
// and give back exactly what the larger type did, absent and null included.
#include "testmain.h"

#include "track/compactoptional.h"
#include "track/compactvariant.h"
#include "track/trackpoint.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace vexa;

class TestCompactFields : public QObject
{
    Q_OBJECT

private slots:
    void realHoldsEveryDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative zero") << -0.0;
        QTest::newRow("cap") << 359.999;
        QTest::newRow("tiny") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("huge") << -std::numeric_limits<double>::max();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void realHoldsEveryDouble()
    {
        QFETCH(double, value);
        OptionalReal r;
        QVERIFY(!r.has_value());
        QVERIFY(!r);
        QCOMPARE(r.value_or(7.0), 7.0);
        r = value;
        QVERIFY(r.has_value());
        QCOMPARE(std::signbit(*r), std::signbit(value));
        QCOMPARE(*r, value);
        const std::optional<double> back = r;
        QCOMPARE(back, std::optional<double>(value));
        r = std::nullopt;
        QVERIFY(!r.has_value());
        r = std::optional<double>(value);
        QCOMPARE(r, OptionalReal(value));
        *r += 1.0; // written through, as std::optional allows
        QCOMPARE(*r, value + 1.0);
    }

    // A NaN is a value, not absence, whatever its bits; only the one pattern that stands for
    // absence is taken as the ordinary NaN.
    void realKeepsNanApartFromAbsence()
    {
        OptionalReal r = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(r.has_value());
        QVERIFY(std::isnan(*r));
        double sentinel;
        const OptionalReal absent;
        std::memcpy(&sentinel, &absent, sizeof sentinel);
        r = sentinel;
        QVERIFY(r.has_value());
        QVERIFY(std::isnan(*r));
        QCOMPARE(OptionalReal(), OptionalReal(std::nullopt));
        QVERIFY(OptionalReal() != OptionalReal(0.0));
        QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, absent.value());
    }

    // Absent, present and empty, present with items: three states that copies, moves and
    // writes keep apart, and an empty list shared by many notes is never written through.
    void listStates()
    {
        using Icons = OptionalList<QList<int>>;
        Icons absent;
        QVERIFY(!absent.has_value());
        QCOMPARE(absent.value_or({9}), QList<int>{9});

        Icons emptyA = QList<int>();
        Icons emptyB = QList<int>();
        QVERIFY(emptyA.has_value());
        QVERIFY(emptyA->isEmpty());
        QCOMPARE(emptyA, emptyB);
        QVERIFY(emptyA != absent);
        emptyA->append(1); // written through: B, which shared the empty list, stays empty
        QCOMPARE(*emptyA, QList<int>{1});
        QVERIFY(emptyB->isEmpty());
        QVERIFY(QList<int>().isEmpty());

        Icons copy = emptyA;
        copy->append(2);
        QCOMPARE(*emptyA, QList<int>{1});
        QCOMPARE(*copy, (QList<int>{1, 2}));
        Icons moved = std::move(copy);
        QCOMPARE(*moved, (QList<int>{1, 2}));
        QVERIFY(!copy.has_value());

        moved = std::nullopt;
        QVERIFY(!moved.has_value());
        moved = std::optional<QList<int>>(QList<int>{3});
        QCOMPARE(std::optional<QList<int>>(moved), std::optional<QList<int>>(QList<int>{3}));
        moved.emplace().append(4);
        QCOMPARE(*moved, QList<int>{4});
        const Icons &view = emptyB;
        QVERIFY(view->isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, absent.value());
    }

    // Each kind of value a note number can hold comes back with its own type and value.
    void variantRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("absent") << QVariant();
        QTest::newRow("null") << nullValue();
        QTest::newRow("int") << QVariant(12);
        QTest::newRow("negative int") << QVariant(-3);
        QTest::newRow("uint") << QVariant(uint(4000000000u));
        QTest::newRow("long long") << QVariant(qlonglong(-9223372036854775807LL - 1));
        QTest::newRow("unsigned long long") << QVariant(qulonglong(18446744073709551615ULL));
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("numeric text") << QVariant(QStringLiteral("7"));
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")});
    }
    void variantRoundTrip()
    {
        QFETCH(QVariant, value);
        const CompactVariant v = value;
        QCOMPARE(v.typeId(), value.typeId());
        QCOMPARE(v.isValid(), value.isValid());
        QCOMPARE(v.isNull(), value.isNull());
        QCOMPARE(v.toVariant(), value);
        QCOMPARE(v.toInt(), value.toInt());
        QCOMPARE(v.toString(), value.toString());
        bool okV = false, okQ = false;
        QCOMPARE(v.toDouble(&okV), value.toDouble(&okQ));
        QCOMPARE(okV, okQ);
        // Copies and moves own their value.
        CompactVariant copy = v;
        QVERIFY(copy == v);
        CompactVariant moved = std::move(copy);
        QCOMPARE(moved.toVariant(), value);
        CompactVariant assigned;
        assigned = moved;
        const CompactVariant &self = assigned;
        assigned = self; // self-assignment keeps it
        QCOMPARE(assigned.toVariant(), value);
        QVERIFY(assigned == value);
    }

    void variantComparesAsQVariant()
    {
        QVERIFY(CompactVariant(3) == CompactVariant(3));
        QVERIFY(CompactVariant(3) != CompactVariant(4));
        QVERIFY(CompactVariant(nullValue()) == CompactVariant(nullValue()));
        QVERIFY(CompactVariant(nullValue()) != CompactVariant(QVariant()));
        // Across types the answer is QVariant's.
        QCOMPARE(CompactVariant(3) == CompactVariant(3.0), QVariant(3) == QVariant(3.0));
        QCOMPARE(CompactVariant(3) == CompactVariant(QVariant(QStringLiteral("3"))),
                 QVariant(3) == QVariant(QStringLiteral("3")));
        CompactVariant n;
        n = 5;
        QCOMPARE(n.typeId(), int(QMetaType::Int));
        n = QVariant(QStringLiteral("x"));
        n = 6; // the boxed text is released, not leaked (the sanitizer build checks)
        QCOMPARE(n.toInt(), 6);
    }

    // The records a million-point track holds stay small; growing them costs every point.
    void recordSizes()
    {
        QVERIFY(sizeof(CompactVariant) <= 16);
        QVERIFY(sizeof(OptionalReal) <= 8);
        QVERIFY(sizeof(OptionalList<QList<IconRecord>>) <= 8);
        QVERIFY(sizeof(TrackPoint) <= 64);
        QVERIFY(sizeof(NoteContent) <= 144);
    }
};

VEXA_CORE_TEST_MAIN(TestCompactFields)
#include "test_compactfields.moc"
