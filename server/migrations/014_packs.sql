-- packs: an automation installed from a pack keeps the pack's slug, so a second install finds it
ALTER TABLE automations ADD COLUMN slug TEXT;
CREATE UNIQUE INDEX automations_slug ON automations (tenant_id, slug) WHERE slug IS NOT NULL;
