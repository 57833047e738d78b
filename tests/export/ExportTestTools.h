// Checks of written COLLADA documents shared by the export tests: the schema
// check with xmllint, the reading with assimp (an independent COLLADA reader),
// and the counts a document states for each of its triangle sets.
#pragma once

#include "ExportTestGrids.h"
#include "core/uFileUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace exporttest {

struct TMeshCounts {
    long long Positions = 0, Normals = 0, TexCoords = 0, Triangles = 0;
};

inline QString SchemaDir()
{
    return QStringLiteral(ORIVEN_TEST_DATA) + "/collada";
}

// Runs a tool; returns its exit code, or -1 when it could not run.
inline int Run(const QString& program, const QStringList& args, QString* output = nullptr,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

// The COLLADA 1.4.1 schema check, offline through the catalog beside the schema.
// A missing xmllint fails the test: scripts/setup installs it (libxml2-utils).
inline void ExpectSchemaValid(const std::string& file)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    const QString schema = SchemaDir() + "/collada_schema_1_4_1.xsd";
    if (xmllint.isEmpty() || !QFileInfo::exists(schema)) {
        ADD_FAILURE() << "xmllint or " << schema.toStdString() << " missing";
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XML_CATALOG_FILES", SchemaDir() + "/catalog.xml");
    QString out;
    EXPECT_EQ(0,
        Run(xmllint, {"--nonet", "--noout", "--schema", schema, QString::fromStdString(file)}, &out,
            env))
        << file << "\n"
        << out.toStdString();
}

inline bool HaveAssimp()
{
    return !QStandardPaths::findExecutable("assimp").isEmpty();
}

// Per mesh of an assimp dump (no post-processing, one vertex per triangle
// corner): the number of faces and of distinct positions, normals and texcoords.
inline std::vector<TMeshCounts> AssimpCounts(const std::string& dumpText)
{
    std::vector<TMeshCounts> meshes;
    std::size_t at = dumpText.find("<MeshList");
    while ((at = dumpText.find("<Mesh ", at)) != std::string::npos) {
        const std::size_t end = dumpText.find("</Mesh>", at);
        const std::string mesh = dumpText.substr(at, end - at);
        auto distinct = [&](const std::string& tag, int components) {
            const auto open = mesh.find("<" + tag + " ");
            if (open == std::string::npos)
                return 0LL;
            const auto a = mesh.find('>', open) + 1;
            const auto v = Numbers(mesh.substr(a, mesh.find("</" + tag + ">") - a));
            std::set<std::vector<double>> s;
            for (std::size_t i = 0; i + components <= v.size(); i += components)
                s.insert(std::vector<double>(v.begin() + i, v.begin() + i + components));
            return static_cast<long long>(s.size());
        };
        TMeshCounts c;
        c.Positions = distinct("Positions", 3);
        c.Normals = distinct("Normals", 3);
        c.TexCoords = distinct("TextureCoords", 2);
        const auto f = mesh.find("<FaceList num=\"");
        c.Triangles = f == std::string::npos ? -1 : std::atoll(mesh.c_str() + f + 15);
        meshes.push_back(c);
        at = end;
    }
    return meshes;
}

// The meshes assimp reads from file; empty when assimp is missing.
inline std::vector<TMeshCounts> ReadWithAssimp(const QTemporaryDir& dir, const std::string& file)
{
    const QString assimp = QStandardPaths::findExecutable("assimp");
    if (assimp.isEmpty())
        return {};
    const QString dump = QDir(dir.path()).filePath("dump.xml");
    QFile::remove(dump);
    QString out;
    EXPECT_EQ(0, Run(assimp, {"dump", QString::fromStdString(file), dump, "-r"}, &out))
        << out.toStdString();
    if (!QFileInfo::exists(dump))
        return {};
    return AssimpCounts(ReadWholeFile(dump.toStdString()));
}

// ---------------------------------------------------------------------------
// A small element tree of a document, for reading back what was written.

struct TXmlNode {
    std::string Name;
    std::map<std::string, std::string> Attr;
    std::string Text;
    std::vector<TXmlNode> Children;

    std::string At(const std::string& name) const
    {
        const auto it = Attr.find(name);
        return it == Attr.end() ? std::string() : it->second;
    }
    // Every element below this one (depth first, document order) named `name`.
    std::vector<const TXmlNode*> All(const std::string& name) const
    {
        std::vector<const TXmlNode*> out;
        Collect(name, out);
        return out;
    }
    const TXmlNode* First(const std::string& name) const
    {
        const auto all = All(name);
        return all.empty() ? nullptr : all.front();
    }

private:
    void Collect(const std::string& name, std::vector<const TXmlNode*>& out) const
    {
        for (const TXmlNode& c : Children) {
            if (c.Name == name)
                out.push_back(&c);
            c.Collect(name, out);
        }
    }
};

// The document element's parent; Error() tells whether the text was well formed.
struct TXmlDocument {
    TXmlNode Root;
    std::string Error;
};

inline TXmlDocument ParseXml(const std::string& bytes)
{
    TXmlDocument doc;
    QXmlStreamReader reader(QByteArray::fromStdString(bytes));
    std::vector<TXmlNode*> stack{&doc.Root};
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            TXmlNode node;
            node.Name = reader.name().toString().toStdString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                node.Attr[a.name().toString().toStdString()] = a.value().toString().toStdString();
            stack.back()->Children.push_back(std::move(node));
            stack.push_back(&stack.back()->Children.back());
        } else if (reader.isEndElement()) {
            stack.pop_back();
        } else if (reader.isCharacters()) {
            stack.back()->Text += reader.text().toString().toStdString();
        }
    }
    if (reader.hasError())
        doc.Error = reader.errorString().toStdString();
    return doc;
}

// One triangles element of a document with what it states: its triangle count
// and the distinct position, normal and texcoord values its indices name.
struct TDocumentSet {
    std::string Geometry;
    std::string Material;
    TMeshCounts Counts;
    bool Consistent = false; // index list length, index ranges and array counts agree
};

inline std::vector<TDocumentSet> DocumentSets(const TXmlNode& root)
{
    std::vector<TDocumentSet> sets;
    for (const TXmlNode* geo : root.All("geometry")) {
        const std::string id = geo->At("id");
        std::map<std::string, std::vector<double>> arrays; // by source id
        std::map<std::string, int> strides;
        bool arraysOk = true;
        for (const TXmlNode* src : geo->All("source")) {
            const TXmlNode* fa = src->First("float_array");
            const TXmlNode* acc = src->First("accessor");
            if (!fa || !acc) {
                arraysOk = false;
                continue;
            }
            std::vector<double> v = Numbers(fa->Text);
            const long long stride = std::atoll(acc->At("stride").c_str());
            arraysOk = arraysOk &&
                static_cast<long long>(v.size()) == std::atoll(fa->At("count").c_str()) &&
                static_cast<long long>(v.size()) == stride * std::atoll(acc->At("count").c_str());
            strides["#" + src->At("id")] = static_cast<int>(stride);
            arrays["#" + src->At("id")] = std::move(v);
        }
        std::string positions;
        if (const TXmlNode* vin = geo->First("vertices"))
            if (const TXmlNode* in = vin->First("input"))
                positions = in->At("source");
        for (const TXmlNode* tri : geo->All("triangles")) {
            TDocumentSet set;
            set.Geometry = id;
            set.Material = tri->At("material");
            set.Counts.Triangles = std::atoll(tri->At("count").c_str());
            std::string sources[3];
            for (const TXmlNode& in : tri->Children) {
                if (in.Name != "input")
                    continue;
                const int off = std::atoi(in.At("offset").c_str());
                if (off < 0 || off > 2)
                    continue;
                sources[off] = in.At("semantic") == "VERTEX" ? positions : in.At("source");
            }
            const TXmlNode* p = tri->First("p");
            const std::vector<long long> idx = p ? Integers(p->Text) : std::vector<long long>();
            bool ok = arraysOk && static_cast<long long>(idx.size()) == 9 * set.Counts.Triangles;
            std::set<std::vector<double>> distinct[3];
            for (std::size_t i = 0; ok && i < idx.size(); ++i) {
                const int off = static_cast<int>(i % 3);
                const auto& a = arrays[sources[off]];
                const int stride = strides[sources[off]];
                const long long k = idx[i];
                if (stride <= 0 || k < 0 || (k + 1) * stride > static_cast<long long>(a.size())) {
                    ok = false;
                    break;
                }
                distinct[off].insert(
                    std::vector<double>(a.begin() + k * stride, a.begin() + (k + 1) * stride));
            }
            set.Consistent = ok;
            set.Counts.Positions = static_cast<long long>(distinct[0].size());
            set.Counts.Normals = static_cast<long long>(distinct[1].size());
            set.Counts.TexCoords = static_cast<long long>(distinct[2].size());
            sets.push_back(std::move(set));
        }
    }
    return sets;
}

// The whole check of one written document: valid against the schema, and read by
// assimp with, triangle set by triangle set, the counts the document states.
// Missing tools fail the test (scripts/setup installs them).
inline void ExpectReadableDocument(const QTemporaryDir& dir, const std::string& file)
{
    SCOPED_TRACE(file);
    ExpectSchemaValid(file);
    const TXmlDocument doc = ParseXml(ReadWholeFile(file));
    ASSERT_EQ("", doc.Error);
    const std::vector<TDocumentSet> stated = DocumentSets(doc.Root);
    ASSERT_FALSE(stated.empty());
    if (!HaveAssimp()) {
        ADD_FAILURE() << "assimp (assimp-utils, installed by scripts/setup) is missing";
        return;
    }
    const std::vector<TMeshCounts> read = ReadWithAssimp(dir, file);
    ASSERT_EQ(stated.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(stated[i].Geometry + " " + stated[i].Material);
        EXPECT_TRUE(stated[i].Consistent);
        EXPECT_EQ(stated[i].Counts.Triangles, read[i].Triangles);
        EXPECT_EQ(stated[i].Counts.Positions, read[i].Positions);
        EXPECT_EQ(stated[i].Counts.Normals, read[i].Normals);
        EXPECT_EQ(stated[i].Counts.TexCoords, read[i].TexCoords);
    }
}

} // namespace exporttest
