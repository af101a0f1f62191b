// The base of device-bound library objects.
#include "library/core/device_object.h"

#include <cstring>

#include "library/core/log_texts.h"
#include "library/core/vesk_texture.h"

CDeviceObject::CDeviceObject(CBaseMgr* manager) : manager_(manager) {
    if (!manager_) return;
    manager_->AddRef();
    manager_->InsertTail(this);
}

CDeviceObject::~CDeviceObject() {
    if (!manager_) return;
    manager_->Remove(this);
    manager_->Release();
    manager_ = nullptr;
}

// None unbinds the stage; a texture object binds the Direct3D texture it has now.
d3d::HRESULT CDeviceObject::SetTexture(uint32_t stage, CTexture* texture) {
    d3d::Device* device = GetDevice();
    if (!device) return d3d::D3DERR_INVALIDCALL;
    return device->SetTexture(stage, texture ? texture->GetTexturePtr() : nullptr);
}

const char* CDeviceObject::GetErrorText(d3d::HRESULT result) {
    static char buffer[512];
    std::strncpy(buffer, VeskLogTexts::FindErrorText(result), sizeof buffer - 1);
    return buffer;
}

d3d::Device* CDeviceObject::GetDevice() {
    return manager_ ? manager_->GetDevicePtr() : nullptr;
}

void* CDeviceObject::GetWindow() {
    return manager_ ? manager_->GetWindow() : nullptr;
}
