#pragma once
// Navigation in one include: mesh building, queries and agents.
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuildSource.h"
#include "engine/navigation/NavMeshTypes.h"
#include "engine/navigation/NavigationSystem.h"
