// Hosts the precompiled standard library headers that every library reuses.
