#include "host/updates/minisign.h"
#include "tests/host/updates/update_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace revodivi::host {
namespace {

using namespace revodivi::host::testing;

const QByteArray kArchive = QByteArray("release archive bytes ") + QByteArray(5000, 'x') + "end";

/// Keys and signatures come from the minisign tool itself, so the verifier
/// is checked against the real formats, not against our own reading of them.
class MinisignVerification : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        s_directory = new QTemporaryDir;
        s_key = new SigningKey(generateSigningKey(s_directory->path()));
        QTemporaryDir other;
        const SigningKey otherKey = generateSigningKey(other.path());
        s_otherConfigKey = new QString(otherKey.configKey());
        s_prehashed = new QByteArray(minisignSignature(*s_key, kArchive, s_directory->path()));
        s_legacy = new QByteArray(minisignSignature(*s_key, kArchive, s_directory->path(), true));
    }
    static void TearDownTestSuite() {
        delete s_legacy;
        delete s_prehashed;
        delete s_otherConfigKey;
        delete s_key;
        delete s_directory;
    }

    static std::expected<void, QString> verify(const QByteArray& signatureFile,
                                               const QByteArray& data = kArchive) {
        return verifyReleaseSignature(s_key->configKey(), base64(signatureFile), data);
    }

    /// verify(), with `data` read from a file as downloads are.
    static std::expected<void, QString> verifyFile(const QByteArray& signatureFile,
                                                   const QByteArray& data = kArchive) {
        const fs::path file = fs::path(s_directory->path().toStdString()) / "download.bin";
        writeFile(file, data);
        const auto decoded = decodeReleaseSignature(s_key->configKey(), base64(signatureFile));
        if (!decoded)
            return std::unexpected(decoded.error());
        return verifyMinisignFile(decoded->publicKey, decoded->signature, file);
    }

    /// The signature file with line `index` (0-based) replaced.
    static QByteArray withLine(const QByteArray& file, int index,
                               const std::function<QByteArray(QByteArray)>& change) {
        QList<QByteArray> lines = file.split('\n');
        lines[index] = change(lines[index]);
        return lines.join('\n');
    }

    /// The signature file with the bytes of its second line changed.
    static QByteArray withSignatureBytes(const QByteArray& file,
                                         const std::function<void(QByteArray&)>& change) {
        return withLine(file, 1, [&change](QByteArray line) {
            QByteArray bytes = QByteArray::fromBase64(line);
            change(bytes);
            return bytes.toBase64();
        });
    }

    static inline QTemporaryDir* s_directory = nullptr;
    static inline SigningKey* s_key = nullptr;
    static inline QString* s_otherConfigKey = nullptr;
    static inline QByteArray* s_prehashed = nullptr;
    static inline QByteArray* s_legacy = nullptr;
};

TEST_F(MinisignVerification, BothSignatureFormsOfTheToolAreAccepted) {
    ASSERT_TRUE(s_prehashed->split('\n').value(1).startsWith("RU")); // "ED"
    ASSERT_TRUE(s_legacy->split('\n').value(1).startsWith("RW"));    // "Ed"
    const auto prehashed = verify(*s_prehashed);
    EXPECT_TRUE(prehashed.has_value()) << prehashed.error().toStdString();
    const auto legacy = verify(*s_legacy);
    EXPECT_TRUE(legacy.has_value()) << legacy.error().toStdString();
    EXPECT_TRUE(verifyFile(*s_prehashed).has_value());
    EXPECT_TRUE(verifyFile(*s_legacy).has_value());
}

TEST_F(MinisignVerification, ConfiguredKeyIsThe152CharacterForm) {
    EXPECT_EQ(s_key->configKey().size(), 152);
}

TEST_F(MinisignVerification, WindowsLineEndingsAreAccepted) {
    QByteArray crlf = *s_prehashed;
    crlf.replace("\n", "\r\n");
    EXPECT_TRUE(verify(crlf).has_value());
}

struct Tampering {
    const char* name;
    std::function<QByteArray(const QByteArray& signatureFile)> signature;
    std::function<QByteArray(QByteArray data)> data;
};

void PrintTo(const Tampering& row, std::ostream* out) {
    *out << row.name;
}

class MinisignTampering : public MinisignVerification,
                          public ::testing::WithParamInterface<Tampering> {};

TEST_P(MinisignTampering, IsRefused) {
    for (const QByteArray* original : {s_prehashed, s_legacy}) {
        const QByteArray signature =
            GetParam().signature ? GetParam().signature(*original) : *original;
        const QByteArray data = GetParam().data ? GetParam().data(kArchive) : kArchive;
        EXPECT_FALSE(verify(signature, data).has_value())
            << (original == s_prehashed ? "prehashed" : "legacy");
        EXPECT_FALSE(verifyFile(signature, data).has_value())
            << (original == s_prehashed ? "prehashed, from a file" : "legacy, from a file");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, MinisignTampering,
    ::testing::Values(
        Tampering{"LastByteOfArchive",
                  {},
                  [](QByteArray data) {
                      data[data.size() - 1] = static_cast<char>(data.back() ^ 1);
                      return data;
                  }},
        Tampering{"ArchiveTruncated", {}, [](QByteArray data) { return data.chopped(1); }},
        Tampering{"TrustedCommentEdited",
                  [](const QByteArray& file) {
                      return MinisignTampering::withLine(file, 2, [](QByteArray line) {
                          return line.replace("timestamp:", "timestamp:9");
                      });
                  },
                  {}},
        Tampering{"GlobalSignatureChanged",
                  [](const QByteArray& file) {
                      return MinisignTampering::withLine(file, 3, [](QByteArray line) {
                          QByteArray bytes = QByteArray::fromBase64(line);
                          bytes[5] = static_cast<char>(bytes[5] ^ 1);
                          return bytes.toBase64();
                      });
                  },
                  {}},
        Tampering{"SignatureBitFlipped",
                  [](const QByteArray& file) {
                      return MinisignTampering::withSignatureBytes(file, [](QByteArray& bytes) {
                          bytes[20] = static_cast<char>(bytes[20] ^ 1);
                      });
                  },
                  {}},
        Tampering{"AlgorithmSwapped",
                  [](const QByteArray& file) {
                      return MinisignTampering::withSignatureBytes(
                          file, [](QByteArray& bytes) { bytes[1] = bytes[1] == 'D' ? 'd' : 'D'; });
                  },
                  {}},
        Tampering{"UnknownAlgorithm",
                  [](const QByteArray& file) {
                      return MinisignTampering::withSignatureBytes(
                          file, [](QByteArray& bytes) { bytes[0] = 'X'; });
                  },
                  {}},
        Tampering{"KeyIdChanged",
                  [](const QByteArray& file) {
                      return MinisignTampering::withSignatureBytes(file, [](QByteArray& bytes) {
                          bytes[2] = static_cast<char>(bytes[2] ^ 1);
                      });
                  },
                  {}},
        Tampering{"MissingGlobalSignature",
                  [](const QByteArray& file) { return file.split('\n').mid(0, 3).join('\n'); },
                  {}},
        Tampering{"MissingTrustedCommentPrefix",
                  [](const QByteArray& file) {
                      return MinisignTampering::withLine(
                          file, 2, [](QByteArray line) { return line.mid(8); });
                  },
                  {}},
        Tampering{"SignatureLineNotBase64",
                  [](const QByteArray& file) {
                      return MinisignTampering::withLine(
                          file, 1, [](QByteArray line) { return line.replace(4, 1, "*"); });
                  },
                  {}},
        Tampering{"SignatureLineShort",
                  [](const QByteArray& file) {
                      return MinisignTampering::withSignatureBytes(
                          file, [](QByteArray& bytes) { bytes.chop(1); });
                  },
                  {}},
        Tampering{"SignatureLineBlank",
                  [](const QByteArray& file) {
                      return MinisignTampering::withLine(file, 1,
                                                         [](const QByteArray&) { return " "; });
                  },
                  {}},
        Tampering{"GlobalSignatureBlank",
                  [](const QByteArray& file) {
                      return MinisignTampering::withLine(file, 3,
                                                         [](const QByteArray&) { return ""; });
                  },
                  {}},
        Tampering{"Empty", [](const QByteArray&) { return QByteArray(); }, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MinisignVerification, AnotherKeyIsRefused) {
    const auto result = verifyReleaseSignature(*s_otherConfigKey, base64(*s_prehashed), kArchive);
    EXPECT_FALSE(result.has_value());
}

TEST_F(MinisignVerification, MalformedConfiguredKeyIsRefused) {
    const QByteArray keyFile = QByteArray::fromBase64(s_key->configKey().toLatin1());
    const QByteArray keyLine = keyFile.split('\n').value(1);
    for (const QString& key :
         {QString(), QStringLiteral("not base64 at all!"), base64("untrusted comment: x\n"),
          base64(keyLine),                     // the key line alone is not the configured form
          base64("untrusted comment: x\n \n"), // a blank key line
          base64(keyFile.left(keyFile.size() - 6) + "\n")}) {
        EXPECT_FALSE(verifyReleaseSignature(key, base64(*s_prehashed), kArchive).has_value())
            << key.toStdString();
    }
    EXPECT_FALSE(
        verifyReleaseSignature(s_key->configKey(), QStringLiteral("%%%"), kArchive).has_value());
}

} // namespace
} // namespace revodivi::host
