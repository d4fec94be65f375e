// Save and restore of a 3D document whose model meshes hold 10^6 vertices
// (with texture coordinates and vectors), in MB/s; compare with
// BM_WsPlainCopy of the workspace file benchmark.
//
// The file lives in a private folder made for the run and removed at its
// end.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

constexpr int kMeshes = 10;
constexpr int kVerticesPerMesh = 100000;

std::string gfolder3d;

// The first call makes the folder and registers its removal; later calls reuse it, so both
// benchmarks write the same file.
std::string path3d() {
  if (gfolder3d.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/ws3d_bench_XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::exit(1);
    gfolder3d = tmpl;
    std::atexit([] {
      // The error_code overload reports failure without throwing; an exception leaving an exit
      // handler would end in std::terminate.
      std::error_code ec;
      std::filesystem::remove_all(gfolder3d, ec);
    });
  }
  return gfolder3d + "/S.Q3D";
}

// Built once and shared by both benchmarks, so a caller must neither change nor free it. Both
// fetch it ahead of their loops, which keeps the building out of the measured time.
zdoc_tag* scene3d() {
  static zdoc_tag* doc = nullptr;
  if (doc != nullptr) return doc;
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  newfolddocument(doc, true);
  z3dmodel model;
  model.name = "LOAD";
  for (int m = 0; m < kMeshes; ++m) {
    z3dmesh mesh;
    mesh.texture = static_cast<int16_t>(m + 1);
    mesh.hasvectors = 1;
    for (int v = 0; v < kVerticesPerMesh; ++v) {
      // Points lie on a grid 1000 wide: v = 2345 gives x 345, y 2 and texture coordinates 0.345
      // and 0.02.
      const float x = static_cast<float>(v % 1000), y = static_cast<float>(v / 1000);
      mesh.vertices.insert(mesh.vertices.end(), {x, y, static_cast<float>(m)});
      mesh.texcoords.insert(mesh.texcoords.end(), {x / 1000, y / 100});
      mesh.vectors.insert(mesh.vectors.end(), {0, 0, 1});
    }
    // Triangle i owns the indices from offsets[i] up to offsets[i + 1], hence the leading 0 and
    // one entry more than there are triangles: 0, 3, 6 and so on to 99999. The last vertex is left
    // over, as 100,000 is not a multiple of 3.
    mesh.offsets.push_back(0);
    for (int v = 0; v + 2 < kVerticesPerMesh; v += 3) {
      mesh.indices.insert(mesh.indices.end(), {v, v + 1, v + 2});
      mesh.offsets.push_back(static_cast<int32_t>(mesh.indices.size()));
    }
    model.meshes.push_back(std::move(mesh));
  }
  doc->foldmodel->scene.models.push_back(std::move(model));
  zfolddesign placed;
  placed.model = 1;
  doc->foldmodel->scene.designs.push_back(placed);
  return doc;
}

// In units of 1,048,576 bytes; 0 when stat fails.
double filemb(const std::string& path) {
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0 ? static_cast<double>(sb.st_size) / (1024.0 * 1024.0) : 0.0;
}

// kIsRate divides by the elapsed time, so the total goes in: 50 MB saved 3 times in 1.5 s shows
// 100.
void rate(benchmark::State& state, double mb) {
  state.counters["MB/s"] = benchmark::Counter(mb * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB"] = mb;
}

void BM_Ws3dSave(benchmark::State& state) {
  zdoc_tag* doc = scene3d();
  const std::string path = path3d();
  for (auto _ : state) {
    clearmsg();
    if (savedesignfile(doc, path.c_str(), 0) != 1) {
      state.SkipWithError("save failed");
      break;
    }
  }
  rate(state, filemb(path));
}
BENCHMARK(BM_Ws3dSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Ws3dRestore(benchmark::State& state) {
  zdoc_tag* doc = scene3d();
  const std::string path = path3d();
  clearmsg();
  // Writes its own input, untimed, so this also runs when a filter leaves out BM_Ws3dSave.
  if (savedesignfile(doc, path.c_str(), 0) != 1) {
    state.SkipWithError("save failed");
    return;
  }
  for (auto _ : state) {
    zdoc_tag* into = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(into);
    const int ok = restoredesignfile(into, path.c_str());
    clearmsg();
    // Released before ok is checked, so the failing path frees it too; the release is part of the
    // measured time.
    freedoc(into);
    std::free(into);
    if (ok != 1) {
      state.SkipWithError("restore failed");
      break;
    }
  }
  rate(state, filemb(path));
}
BENCHMARK(BM_Ws3dRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
