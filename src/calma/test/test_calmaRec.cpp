// The GDS-II reader's record input: headers with push-back, typed reads,
// the 8-byte real, the skips and their messages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calma/calmaReadInt.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// A record: length, type, data type, data.
Bytes Rec(int type, int dataType, const Bytes &data = {})
{
    // The length counts the four header bytes as well as the data and goes out high byte first:
    // data {0, 5} gives 6, so the record starts 0, 6.
    int n = (int)data.size() + 4;
    Bytes b = {(unsigned char)(n >> 8), (unsigned char)n, (unsigned char)type,
               (unsigned char)dataType};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Nothing is put between the parts, so a part may also be loose bytes that form no whole record,
// as the cut-short input of TypedReads needs.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class CalmaRec : public ::testing::Test {
protected:
    // Replaces the global input the calma readers work on, so one test can run several inputs in
    // turn.
    void Input(const Bytes &bytes)
    {
        if (calmaInputFile != nullptr) fclose(calmaInputFile);
        calmaInputFile = tmpfile();
        fwrite(bytes.data(), 1, bytes.size(), calmaInputFile);
        // A stream open for update must be repositioned between writing and reading; this also
        // takes the reader back to the first byte.
        rewind(calmaInputFile);
        // A header pushed back from the previous input would otherwise be taken as the first of
        // this one.
        calmaLApresent = false;
        // With no cell being filled, messages name the cell as "", which the expected texts below
        // rely on.
        CIFReadCellDef = nullptr;
    }
    void TearDown() override
    {
        if (calmaInputFile != nullptr) fclose(calmaInputFile);
        // The next Input closes whatever is set here, so a closed file must not stay behind.
        calmaInputFile = nullptr;
    }
};

// The first byte holds the sign and a power of 16 in excess 64, the other seven a fraction: 0x42,
// 0x5A is 16^2 * 90/256 = 90.
TEST_F(CalmaRec, RealsDecode)
{
    struct Case {
        Bytes bytes;
        double value;
    } cases[] = {
        {{0x42, 0x5A, 0, 0, 0, 0, 0, 0}, 90.0},
        {{0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}, 0.001},
        {{0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x53}, 1e-9},
        {{0x41, 0x10, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0xC1, 0x10, 0, 0, 0, 0, 0, 0}, -1.0},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
    };
    for (const Case &c : cases) {
        Input(c.bytes);
        // No case expects -7, so a read that reports success without storing a value is caught.
        double v = -7;
        ASSERT_TRUE(calmaReadR8(&v));
        // The tolerance is relative, since 1e-9 would pass any fixed one of ordinary size; for 0.0
        // it becomes zero and the match must be exact.
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12);
    }
    // Three of the eight bytes: a real cut short must fail.
    Input({0x41, 0x10, 0});
    double v;
    EXPECT_FALSE(calmaReadR8(&v));
}

TEST_F(CalmaRec, RecordNames)
{
    EXPECT_STREQ(calmaRecordName(CALMA_XY), "XY");
    EXPECT_STREQ(calmaRecordName(CALMA_ENDMASKS), "ENDMASKS");
    // Types without a name come back as their number in decimal.
    EXPECT_STREQ(calmaRecordName(57), "57");
    EXPECT_STREQ(calmaRecordName(255), "255");
}

TEST_F(CalmaRec, TypedReads)
{
    Input(Cat({Rec(CALMA_LAYER, CALMA_I2, {0xff, 0xfe}), Rec(CALMA_WIDTH, CALMA_I4, {0xff, 0xff, 0xff, 0xf6}),
               Rec(CALMA_STRING, CALMA_ASCII), Rec(CALMA_STRING, CALMA_ASCII, {'a', 'b', 'c', 'd', 'e'}),
               Rec(CALMA_STRNAME, CALMA_ASCII, {'T', 'O', 'P', 0})}));
    int i2, i4;
    std::string s;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(calmaReadI2Record(CALMA_LAYER, &i2));
    EXPECT_EQ(i2, 65534);   // 16 bits taken as unsigned
    EXPECT_TRUE(calmaReadI4Record(CALMA_WIDTH, &i4));
    EXPECT_EQ(i4, -10);
    // A record of length 4 has no data and reads as an empty string; the odd length of "abcde" is
    // accepted too, and the NUL that fills "TOP" is dropped.
    EXPECT_TRUE(calmaReadStringRecord(CALMA_STRING, &s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(calmaReadStringRecord(CALMA_STRING, &s));
    EXPECT_EQ(s, "abcde");
    // The wrong type: reported, and the record is left for the next read.
    EXPECT_FALSE(calmaReadI2Record(CALMA_LAYER, &i2));
    EXPECT_TRUE(calmaReadStringRecord(CALMA_STRNAME, &s));
    EXPECT_EQ(s, "TOP");
    // STRNAME was the last record, so this failure is the end of input, not a wrong type.
    EXPECT_FALSE(calmaReadI2Record(CALMA_LAYER, &i2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while reading cell \"\": Unexpected record type in input: \n"
              "    Expected LAYER record but got STRNAME.\n"
              "Error while reading cell \"\": Unexpected EOF.\n");
    // Data cut short.
    Input(Cat({Rec(CALMA_LAYER, CALMA_I2, {}), {0x01}}));
    testing::internal::CaptureStderr();
    // The header promises no data and a single byte follows, one short of a two-byte integer.
    EXPECT_FALSE(calmaReadI2Record(CALMA_LAYER, &i2));
    Bytes cut = Rec(CALMA_STRING, CALMA_ASCII, {'a', 'b', 'c', 'd'});
    // The header still says 8 bytes, but only two of the four characters remain.
    cut.resize(6);
    Input(cut);
    EXPECT_FALSE(calmaReadStringRecord(CALMA_STRING, &s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while reading cell \"\": Unexpected EOF.\n"
              "Error while reading cell \"\": Unexpected EOF.\n");
}

TEST_F(CalmaRec, Skips)
{
    // The -1 ends the list of types.
    static const int elementStart[] = {CALMA_ELFLAGS, CALMA_PLEX, -1};
    // skipExact consumes the record it finds, whatever its type.
    Input(Cat({Rec(CALMA_BGNSTR, CALMA_I2, Bytes(24, 0)), Rec(CALMA_ENDLIB, CALMA_NODATA)}));
    testing::internal::CaptureStderr();
    // The failed call also passes the 24 data bytes of BGNSTR, so the second call starts at ENDLIB
    // and the third finds the end.
    EXPECT_FALSE(calmaSkipExact(CALMA_ENDLIB));
    EXPECT_TRUE(calmaSkipExact(CALMA_ENDLIB));
    EXPECT_FALSE(calmaSkipExact(CALMA_ENDLIB));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while reading cell \"\": Unexpected record type in input: \n"
              "    Expected ENDLIB record but got BGNSTR.\n"
              "Error while reading cell \"\": Unexpected EOF.\n");

    // skipSet passes its types and pushes the next header back.
    Input(Cat({Rec(CALMA_ELFLAGS, CALMA_BITARRAY, {0, 1}), Rec(CALMA_PLEX, CALMA_I4, {0, 0, 0, 1}),
               Rec(CALMA_LAYER, CALMA_I2, {0, 5})}));
    calmaSkipSet(elementStart);
    int layer;
    EXPECT_TRUE(calmaReadI2Record(CALMA_LAYER, &layer));
    EXPECT_EQ(layer, 5);
    // Input that ends inside the run: nothing is pushed back.
    Input(Cat({Rec(CALMA_ELFLAGS, CALMA_BITARRAY, {0, 1})}));
    calmaSkipSet(elementStart);
    EXPECT_FALSE(calmaLApresent);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(calmaReadI2Record(CALMA_LAYER, &layer));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while reading cell \"\": Unexpected EOF.\n");

    // skipTo passes everything up to and including the record; its end is
    // quiet at the end of the input.
    Input(Cat({Rec(CALMA_LAYER, CALMA_I2, {0, 1}), Rec(60, CALMA_NODATA), Rec(CALMA_ENDEL, 0),
               Rec(CALMA_TEXT, 0)}));
    EXPECT_TRUE(calmaSkipTo(CALMA_ENDEL));
    int n, type;
    // Takes the header of TEXT, which has no data, so the next skip starts at the end of the
    // input.
    calmaGetHeader(&n, &type);
    EXPECT_EQ(type, CALMA_TEXT);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(calmaSkipTo(CALMA_ENDEL));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    calmaGetHeader(&n, &type);
    // A length of -1 is how the end of input shows in a header.
    EXPECT_EQ(n, -1);
}

}  // namespace
