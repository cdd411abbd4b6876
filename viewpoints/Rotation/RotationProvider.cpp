#include "Rotation/RotationProvider.hpp"

#include "ACAPI/Environment.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services {

namespace {

using Instance = shared::Singleton<RotationProvider>;

}  // namespace

std::shared_ptr<RotationProvider> RotationProvider::GetInstance() {
    return Instance::Get([] {
        auto provider = std::make_shared<RotationProvider>();
        provider->Update();
        return provider;
    });
}

std::shared_ptr<RotationProvider> RotationProvider::PeekInstance() {
    return Instance::Peek();
}

void RotationProvider::ResetInstance() {
    Instance::Reset();
}

viewpoints::GeoFrame RotationProvider::CurrentFrame() {
    const auto provider = GetInstance();
    provider->Update();
    return provider->GetFrame();
}

void RotationProvider::Update() {
    API_GeoLocation geoLocation{};
    // A failed query says nothing about the project: turning by what a blank record holds would
    // swing every viewpoint by a quarter turn.
    if (ACAPI_Environment("GGEO", &geoLocation, nullptr) != NoError) return;
    const auto& survey = geoLocation.surveyPoint.position;
    const auto frame =
        viewpoints::GeoFrameFromGeoLocation(geoLocation.north, {survey.x, survey.y, survey.z});
    angle = frame.angle;
    offset = frame.offset;
}

}  // namespace mirlec::services
