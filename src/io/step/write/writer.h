// io/step/write/writer.h
#pragma once
#include <cstddef>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/step/step_error.h"
#include "topo/id.h"
#include "topo/model.h"

// Writing STEP: the numbering and frame of one document, on which the entity writers build.
namespace norve::io::step {

// Numbers the entities of one STEP document and assembles it. Made holding the fixed product,
// unit and context entities #1 to #21 (#20, the shape representation, reserved); entity texts
// stay separate until `finish` joins them once.
class Writer {
public:
    static constexpr std::size_t kContext3d = 14;
    static constexpr std::size_t kContext2d = 15;
    static constexpr std::size_t kWorld = 16;
    static constexpr std::size_t kShapeRepresentation = 20;

    // `faces`: every face the written bodies reach. `id` is named if the model's tolerance is
    // not finite.
    static std::expected<Writer, StepError> make(const topo::Model& model, std::set<topo::FaceId> faces,
                                                 topo::AnyId id, std::string_view product_name);

    // The next number, its text left empty until `set`.
    std::size_t reserve();
    // The number of the appended text.
    std::size_t push(std::string text);
    // Replaces the text of a number handed out before; any other number is a broken invariant.
    void set(std::size_t number, std::string text);
    // The whole document; every reserved number must have been set.
    std::string finish() &&;

    const topo::Model& model() const { return *model_; }
    const std::set<topo::FaceId>& faces() const { return faces_; }
    // The texts so far, entity n at n - 1.
    const std::vector<std::string>& entities() const { return entities_; }

private:
    explicit Writer(const topo::Model& model, std::set<topo::FaceId> faces)
        : model_(&model), faces_(std::move(faces)) {}

    std::vector<std::string> entities_;
    const topo::Model* model_;
    std::set<topo::FaceId> faces_;
};

}  // namespace norve::io::step
